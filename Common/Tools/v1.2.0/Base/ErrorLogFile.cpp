#include "Base/ErrorLogFile.h"

#include "posix/FileDescriptor.h"
#include "posix/WholeIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace Base_ns {
namespace {

using posix::FileDescriptor;

constexpr char kLogName[] = "Error.log";
constexpr auto kLockWait = std::chrono::seconds(1);
constexpr auto kLockRetry = std::chrono::milliseconds(20);

// A folder in which no one but the user (and root) can put or swap a
// name: theirs, and writable by no one else, or sticky, where no one may
// rename or remove the names of others.
bool IsTrustedFolder(const struct stat& folder) {
  if (!S_ISDIR(folder.st_mode)) return false;
  if (folder.st_uid != geteuid() && folder.st_uid != 0) return false;
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0;
}

// The user's own regular file with this one name.
bool IsOwnLog(const struct stat& log) { return S_ISREG(log.st_mode) && log.st_uid == geteuid() && log.st_nlink == 1; }

// The log in folder, open for appending, or not open. The name is looked
// at before it is opened, so that a pipe or a device is never opened at
// all, and what is opened must be what was looked at.
FileDescriptor OpenLog(int folder) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat entry {};
    if (fstatat(folder, kLogName, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return FileDescriptor();
      FileDescriptor created(openat(folder, kLogName, kFlags | O_CREAT | O_EXCL, 0600));
      if (created.IsOpen() || errno != EEXIST) return created;
      continue;  // another writer made it just now: look at it again
    }
    if (!IsOwnLog(entry)) return FileDescriptor();
    FileDescriptor opened(openat(folder, kLogName, kFlags));
    struct stat info {};
    if (!opened.IsOpen() || fstat(opened.Get(), &info) != 0 || !IsOwnLog(info) || info.st_dev != entry.st_dev ||
        info.st_ino != entry.st_ino) {
      return FileDescriptor();
    }
    return opened;
  }
  return FileDescriptor();
}

// Takes the log's exclusive lock, waiting a moment for another writer to
// finish.
bool Lock(int log) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (flock(log, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockRetry);
  }
}

}  // namespace

bool AppendToLogIn(const std::string& folder, std::span<const unsigned char> record) {
  const FileDescriptor opened(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  if (!opened.IsOpen() || fstat(opened.Get(), &info) != 0 || !IsTrustedFolder(info)) return false;
  FileDescriptor log = OpenLog(opened.Get());
  if (!log.IsOpen() || !Lock(log.Get())) return false;
  struct stat before {};
  if (fstat(log.Get(), &before) != 0) return false;
  if (posix::WriteAll(log.Get(), std::as_bytes(record)) != 0) {
    // Whatever part of the record went in is cut back out: the log keeps
    // what it had.
    [[maybe_unused]] const int cut = ftruncate(log.Get(), before.st_size);
    return false;
  }
  return log.Close() == 0;
}

}  // namespace Base_ns
