#include "gdiplus/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Gdiplus::engine {
namespace {

// Only a regular file of bounded size is opened at all: opening a device
// can have effects of its own (a tape rewinds, a pipe's writer goes on).
Status CheckEntry(const FileOrigin& origin, struct stat& entry) {
  if (::fstatat(origin.folder.Get(), origin.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return StatusOfErrno(errno);
  }
  if (S_ISDIR(entry.st_mode)) return AccessDenied;
  if (!S_ISREG(entry.st_mode)) return Win32Error;
  if (entry.st_size > kMaxFileBytes) return OutOfMemory;
  return Ok;
}

// Opens the entry that was checked; what was opened must still be that
// file (the name may have been given to another in between).
Status OpenEntry(const FileOrigin& origin, const struct stat& entry, FileDescriptor& file, struct stat& opened) {
  file = FileDescriptor(
      ::openat(origin.folder.Get(), origin.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.IsOpen()) return errno == ELOOP ? Win32Error : StatusOfErrno(errno);
  if (::fstat(file.Get(), &opened) != 0) return Win32Error;
  if (!S_ISREG(opened.st_mode) || opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino) return Win32Error;
  if (opened.st_size > kMaxFileBytes) return OutOfMemory;  // it grew since it was checked
  return Ok;
}

// Reads until the end of the file; the file may have changed size since
// it was measured, so the bound is checked on what arrives.
Status ReadAll(int fd, std::size_t expected, std::vector<BYTE>& bytes) {
  constexpr std::size_t kChunk = 1 << 16;
  const auto limit = static_cast<std::size_t>(kMaxFileBytes);
  bytes.resize(expected + 1);  // one byte more shows a file that grew
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() > limit) return OutOfMemory;
      bytes.resize(std::min(bytes.size() + kChunk, limit + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Win32Error;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return OutOfMemory;
  bytes.resize(got);
  return Ok;
}

}  // namespace

Status ReadWholeFile(const std::string& pathBytes, std::vector<BYTE>& out, FileOrigin& origin) {
  FileOrigin located;
  Status status = LocateFile(pathBytes, located);
  if (status != Ok) return status;
  struct stat entry {};
  if ((status = CheckEntry(located, entry)) != Ok) return status;
  FileDescriptor file;
  struct stat opened {};
  if ((status = OpenEntry(located, entry, file, opened)) != Ok) return status;
  // The identity is taken before reading: a change made while the file is
  // being read shows as a change when it is saved.
  located.identity = FileIdentity::Of(opened);

  std::vector<BYTE> bytes;
  if ((status = ReadAll(file.Get(), static_cast<std::size_t>(opened.st_size), bytes)) != Ok) return status;
  out = std::move(bytes);
  origin = std::move(located);
  return Ok;
}

}  // namespace Gdiplus::engine
