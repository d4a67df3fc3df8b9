// Whole reads and writes on a file descriptor: a call interrupted by a
// signal is made again, and a short transfer goes on where it stopped.
#pragma once

#include <cstddef>
#include <span>

namespace posix {

// Writes every byte; 0 or an errno value. A write that makes no progress
// fails with EIO rather than looping forever.
int WriteAll(int fd, std::span<const std::byte> bytes);

// What a whole read brought: the bytes that arrived and 0, or the errno
// value of the read that failed (with the bytes that came before it).
struct ReadResult {
  std::size_t count = 0;
  int error = 0;
};

// Reads until buffer is full or the file ends; a count short of the
// buffer's size means the end was reached.
ReadResult ReadAll(int fd, std::span<std::byte> buffer);

}  // namespace posix
