/*
 * Opens stdio streams from UTF-16 paths with POSIX calls, and measures or resizes the file under a
 * descriptor. _wfsopen turns the mode into open flags, opens the descriptor, locks it if asked and
 * only then wraps it in a stream, which owns the descriptor from there on. _fileno leads from such
 * a stream to the two size functions.
 */
#include "win32/WideStdio.h"

#include "posix/PathText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

struct OpenMode {
  int flags = 0;
  const char* streamMode = nullptr;
};

// Only the first character and a plus anywhere count: "ab+" gives O_RDWR | O_CREAT | O_APPEND and
// "a+".
bool ParseMode(std::u16string_view mode, OpenMode& out) {
  const bool plus = mode.find(u'+') != std::u16string_view::npos;
  if (mode.empty()) return false;
  switch (mode.front()) {
    case u'a':
      out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      out.streamMode = plus ? "a+" : "a";
      return true;
    case u'w':
      out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      out.streamMode = plus ? "w+" : "w";
      return true;
    case u'r':
      out.flags = plus ? O_RDWR : O_RDONLY;
      out.streamMode = plus ? "r+" : "r";
      return true;
    default:
      return false;
  }
}

}  // namespace

std::FILE* _wfsopen(LPCWSTR path, LPCWSTR mode, int shareFlag) {
  OpenMode openMode;
  if (path == nullptr || mode == nullptr || !ParseMode(mode, openMode)) return nullptr;
  const std::string bytes = posix::WideToPathBytes(path);
  const int fd = open(bytes.c_str(), openMode.flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // LOCK_NB makes a held lock fail at once instead of waiting.
  if (shareFlag == _SH_DENYRW && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may overwrite errno, so the reason is kept across it.
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  std::FILE* stream = fdopen(fd, openMode.streamMode);
  if (stream == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return stream;
}

int _fileno(std::FILE* stream) { return stream == nullptr ? -1 : fileno(stream); }

long long _filelengthi64(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

int _chsize_s(int fd, long long size) {
  if (size < 0) return EINVAL;
  return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}
