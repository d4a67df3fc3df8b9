#include "gdiplus/FileRead.h"
#include "posix/WholeIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <span>

namespace Gdiplus::engine {
namespace {

// Only a regular file of bounded size is opened at all: opening a device
// can have effects of its own (a tape rewinds, a pipe's writer goes on).
Status CheckEntry(const FileOrigin& origin, std::int64_t maxFileBytes, struct stat& entry) {
  if (::fstatat(origin.folder.Get(), origin.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return StatusOfErrno(errno);
  }
  if (S_ISDIR(entry.st_mode)) return AccessDenied;
  if (!S_ISREG(entry.st_mode)) return Win32Error;
  if (entry.st_size > maxFileBytes) return OutOfMemory;
  return Ok;
}

// Opens the entry that was checked; what was opened must still be that
// file (the name may have been given to another in between).
Status OpenEntry(const FileOrigin& origin, const struct stat& entry, std::int64_t maxFileBytes, FileDescriptor& file,
                 struct stat& opened) {
  file = FileDescriptor(
      ::openat(origin.folder.Get(), origin.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.IsOpen()) return errno == ELOOP ? Win32Error : StatusOfErrno(errno);
  if (::fstat(file.Get(), &opened) != 0) return Win32Error;
  if (!S_ISREG(opened.st_mode) || opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino) return Win32Error;
  if (opened.st_size > maxFileBytes) return OutOfMemory;  // it grew since it was checked
  return Ok;
}

// Moves the bytes read so far into a larger block.
bool Grow(FileContent& content, std::size_t capacity) {
  PixelMemory larger = AllocatePixelMemory(capacity, PixelFill::Overwritten);
  if (!larger) return false;
  std::memcpy(larger.get(), content.memory.get(), content.size);
  content.memory = std::move(larger);
  return true;
}

// Reads until the end of the file; the file may have changed size since
// it was measured, so the bound is checked on what arrives.
Status ReadAll(int fd, std::size_t expected, std::int64_t maxFileBytes, FileContent& content) {
  constexpr std::size_t kChunk = 1 << 16;
  const auto limit = static_cast<std::size_t>(maxFileBytes);
  // One byte more than expected shows a file that grew.
  content.memory = AllocatePixelMemory(std::min(expected, limit) + 1, PixelFill::Overwritten);
  if (!content.memory) return OutOfMemory;
  std::size_t capacity = content.memory.size();
  for (;;) {
    if (content.size == capacity) {
      if (capacity > limit) return OutOfMemory;
      capacity = std::min(capacity + std::max(kChunk, capacity / 2), limit + 1);
      if (!Grow(content, capacity)) return OutOfMemory;
    }
    const std::span<std::byte> room(reinterpret_cast<std::byte*>(content.memory.get()) + content.size,
                                    capacity - content.size);
    const posix::ReadResult got = posix::ReadAll(fd, room);
    if (got.error != 0) return Win32Error;
    content.size += got.count;
    if (got.count < room.size()) break;  // the end of the file
  }
  if (content.size > limit) return OutOfMemory;
  return Ok;
}

}  // namespace

Status ReadWholeFile(const std::string& pathBytes, std::int64_t maxFileBytes, FileContent& out, FileOrigin& origin) {
  FileOrigin located;
  Status status = LocateFile(pathBytes, located);
  if (status != Ok) return status;
  struct stat entry {};
  if ((status = CheckEntry(located, maxFileBytes, entry)) != Ok) return status;
  FileDescriptor file;
  struct stat opened {};
  if ((status = OpenEntry(located, entry, maxFileBytes, file, opened)) != Ok) return status;
  // The identity is taken before reading: a change made while the file is
  // being read shows as a change when it is saved.
  located.identity = FileIdentity::Of(opened);

  FileContent content;
  const auto expected = static_cast<std::size_t>(opened.st_size);
  if ((status = ReadAll(file.Get(), expected, maxFileBytes, content)) != Ok) return status;
  out = std::move(content);
  origin = std::move(located);
  return Ok;
}

}  // namespace Gdiplus::engine
