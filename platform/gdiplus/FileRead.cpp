#include "gdiplus/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Gdiplus::engine {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

Status StatusForOpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return FileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return AccessDenied;
    default:
      return Win32Error;
  }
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

Status ReadWholeFile(const std::string& pathBytes, std::vector<BYTE>& out) {
  if (pathBytes.find('\0') != std::string::npos) return InvalidParameter;
  // Non-blocking, so that opening a pipe does not wait for a writer.
  FileDescriptor file(::open(pathBytes.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.Get() < 0) return StatusForOpenError(errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return Win32Error;
  if (S_ISDIR(info.st_mode)) return AccessDenied;
  if (!S_ISREG(info.st_mode)) return Win32Error;
  if (info.st_size > kMaxFileBytes) return OutOfMemory;

  std::vector<BYTE> bytes;
  const Status status = ReadAll(file.Get(), static_cast<std::size_t>(info.st_size), bytes);
  if (status != Ok) return status;
  out = std::move(bytes);
  return Ok;
}

}  // namespace Gdiplus::engine
