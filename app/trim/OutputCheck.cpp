#include "app/trim/OutputCheck.h"

#include "Base/Error.h"
#include "posix/PathText.h"

#include <sys/stat.h>

#include <array>
#include <optional>

namespace {

const WCHAR kSourcePath[] = u"app\\trim\\OutputCheck";
constexpr int kOutputIsSource = 1;

struct FileId {
  dev_t device;
  ino_t inode;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The file that path leads to after its links; nothing when it names none.
std::optional<FileId> IdOf(const Base_ns::String_cl& path) {
  struct stat info {};
  if (stat(posix::WideToPathBytes(path.View()).c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

}  // namespace

void RefuseOutputOverSource(const Base_ns::String_cl& source, const Base_ns::String_cl& output) {
  const std::optional<FileId> written = IdOf(output);
  if (!written || written != IdOf(source)) return;
  const std::array<Base_ns::ErrorItem_cl, 1> table{{{kOutputIsSource, u"output would overwrite the source"}}};
  throw Base_ns::UserError_cl(__LINE__, kSourcePath, u"TrimImages", kOutputIsSource, table.data(),
                              static_cast<int>(table.size()), output);
}
