#include "app/QuenbyCommandLineInfo.h"

#include "posix/PathText.h"

#include <filesystem>
#include <system_error>

namespace {

// The name itself when the current folder cannot be read.
std::u16string FullPath(std::u16string_view name) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(posix::WideToPathBytes(name), error);
  return error ? std::u16string(name) : posix::PathBytesToWide(full.native());
}

}  // namespace

void CQuenbyCommandLineInfo::ParseParam(LPCWSTR param, BOOL flag, BOOL /*last*/) {
  if (flag == FALSE) m_files.push_back(FullPath(param));
}
