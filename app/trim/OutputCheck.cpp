/*
 * Compares files by device and inode instead of path text, and throws when the output is the
 * source. The check has to come before anything is written.
 */
#include "app/trim/OutputCheck.h"

#include "Base/Error.h"
#include "posix/PathText.h"

#include <sys/stat.h>

#include <array>

namespace {

const WCHAR kSourcePath[] = u"app\\trim\\OutputCheck";
constexpr int kOutputIsSource = 1;

std::optional<FileId> IdOf(const Base_ns::String_cl& path) { return FileIdOf(posix::WideToPathBytes(path.View())); }

}  // namespace

std::optional<FileId> FileIdOf(const std::string& pathBytes) {
  struct stat info {};
  if (stat(pathBytes.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

void RefuseOutputOverSource(const Base_ns::String_cl& source, const Base_ns::String_cl& output) {
  const std::optional<FileId> written = IdOf(output);
  // The empty case is tested first because two empty optionals compare equal: two paths that name
  // nothing would otherwise be refused.
  if (!written || written != IdOf(source)) return;
  const std::array<Base_ns::ErrorItem_cl, 1> table{{{kOutputIsSource, u"output would overwrite the source"}}};
  throw Base_ns::UserError_cl(__LINE__, kSourcePath, u"TrimImages", kOutputIsSource, table.data(),
                              static_cast<int>(table.size()), output);
}
