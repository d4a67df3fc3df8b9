#include "posix/WholeIo.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace posix {
namespace {

// One call moves at most this much, well below what any kernel caps a
// transfer at, so that a count always fits in ssize_t.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

}  // namespace

int WriteAll(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), std::min(bytes.size(), kMaxTransfer));
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) return EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return 0;
}

ReadResult ReadAll(int fd, std::span<std::byte> buffer) {
  ReadResult result;
  while (result.count < buffer.size()) {
    const std::span<std::byte> rest = buffer.subspan(result.count);
    const ssize_t count = ::read(fd, rest.data(), std::min(rest.size(), kMaxTransfer));
    if (count < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      return result;
    }
    if (count == 0) break;
    result.count += static_cast<std::size_t>(count);
  }
  return result;
}

}  // namespace posix
