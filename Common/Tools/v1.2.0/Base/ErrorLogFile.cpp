#include "Base/ErrorLogFile.h"

#include "posix/FileDescriptor.h"
#include "posix/WholeIo.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace Base_ns {
namespace {

using posix::FileDescriptor;

constexpr char kLogName[] = "Error.log";
constexpr auto kLockWait = std::chrono::seconds(1);
constexpr auto kLockRetry = std::chrono::milliseconds(20);
constexpr int kMostLinks = 40;  // the kernel's own limit for one path

// The user's own group, as systems that give each user a group of their
// own make it (and a umask of 002 then leaves the user's folders writable
// by it): the user's primary group, named as the user, with no other
// member. False when either cannot be looked up.
bool IsUsersOwnGroup(gid_t group) {
  std::vector<char> userText(16384);
  struct passwd user {};
  struct passwd* foundUser = nullptr;
  if (getpwuid_r(geteuid(), &user, userText.data(), userText.size(), &foundUser) != 0 || foundUser == nullptr) {
    return false;
  }
  if (user.pw_gid != group) return false;
  std::vector<char> groupText(16384);
  struct group entry {};
  struct group* foundGroup = nullptr;
  if (getgrgid_r(group, &entry, groupText.data(), groupText.size(), &foundGroup) != 0 || foundGroup == nullptr) {
    return false;
  }
  if (std::strcmp(entry.gr_name, user.pw_name) != 0) return false;
  for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (std::strcmp(*member, user.pw_name) != 0) return false;
  }
  return true;
}

// A folder in which no one but the user (and root) can put or swap a
// name: theirs, and writable by no one else (its group only when that is
// the user's own group), or sticky, where no one may rename or remove the
// names of others.
bool IsTrustedFolder(const struct stat& folder) {
  if (!S_ISDIR(folder.st_mode)) return false;
  if (folder.st_uid != geteuid() && folder.st_uid != 0) return false;
  if ((folder.st_mode & S_ISVTX) != 0) return true;
  if ((folder.st_mode & S_IWOTH) != 0) return false;
  return (folder.st_mode & S_IWGRP) == 0 || IsUsersOwnGroup(folder.st_gid);
}

// The components of a path, last first, as a stack to take them from.
void PushComponents(const std::string& path, std::vector<std::string>& stack) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  stack.insert(stack.end(), components.rbegin(), components.rend());
}

// The link's text, or nothing when it cannot be read.
std::optional<std::string> ReadLink(int link) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t length = readlinkat(link, "", text.data(), text.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// Opens an absolute folder path, looking each name up only in a folder
// that no one else may change, so that no one else can have put a link
// or another folder on the way: a link is followed only from such a
// folder, and the folder reached must be one too. Not open otherwise.
FileDescriptor OpenTrustedFolder(const std::string& path) {
  if (path.empty() || path.front() != '/') return FileDescriptor();
  FileDescriptor current(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::vector<std::string> names;
  PushComponents(path, names);
  int links = 0;
  while (current.IsOpen()) {
    struct stat here {};
    if (fstat(current.Get(), &here) != 0 || !IsTrustedFolder(here)) return FileDescriptor();
    if (names.empty()) return current;
    const std::string name = std::move(names.back());
    names.pop_back();
    if (name == ".") continue;
    FileDescriptor next(openat(current.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!next.IsOpen() || fstat(next.Get(), &info) != 0) return FileDescriptor();
    if (S_ISDIR(info.st_mode)) {
      current = std::move(next);
      continue;
    }
    if (!S_ISLNK(info.st_mode) || ++links > kMostLinks) return FileDescriptor();
    const std::optional<std::string> target = ReadLink(next.Get());
    if (!target || target->empty()) return FileDescriptor();
    if (target->front() == '/') current = FileDescriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    PushComponents(*target, names);
  }
  return FileDescriptor();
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
  const FileDescriptor opened = OpenTrustedFolder(folder);
  if (!opened.IsOpen()) return false;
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
