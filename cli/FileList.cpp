/*
 * Reads a whole list of names into memory, from standard input or from a file it opens, and cuts
 * it at a separator byte. ReadFileList picks the source and passes the text from ReadAll on to
 * SplitNames. An open or a read that fails becomes a FileListError, built by ReadFailure from the
 * error number.
 */
#include "FileList.h"

#include "posix/FileDescriptor.h"
#include "posix/WholeIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace vorlane_cli {
namespace {

using posix::FileDescriptor;

constexpr std::string_view kStandardInput = "-";

FileListError ReadFailure(const std::string& path, int error) {
  const std::string name = path == kStandardInput ? "standard input" : path;
  return FileListError(name + ": " + std::strerror(error));
}

std::string ReadAll(int fd, const std::string& path) {
  std::string text;
  std::array<std::byte, 65536> buffer;
  for (;;) {
    const posix::ReadResult got = posix::ReadAll(fd, buffer);
    if (got.error != 0) throw ReadFailure(path, got.error);
    text.append(reinterpret_cast<const char*>(buffer.data()), got.count);
    // A count short of the full buffer is taken as the end; a list of exactly 65536 bytes needs a
    // second pass, which reads 0.
    if (got.count < buffer.size()) return text;
  }
}

std::vector<std::string> SplitNames(std::string_view text, char separator) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    // With no separator left, end is npos and substr yields the rest: "a\n\nb" gives "a" and "b".
    const std::string_view name = text.substr(0, end);
    if (!name.empty()) names.emplace_back(name);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return names;
}

}  // namespace

std::vector<std::string> ReadFileList(const std::string& path, char separator) {
  if (path == kStandardInput) return SplitNames(ReadAll(STDIN_FILENO, path), separator);
  const FileDescriptor list(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (list.Get() < 0) throw ReadFailure(path, errno);
  return SplitNames(ReadAll(list.Get(), path), separator);
}

}  // namespace vorlane_cli
