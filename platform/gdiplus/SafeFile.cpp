// The safe in-place save: a complete, flushed temporary file renamed over
// the target, so the target holds either its old content or the new one.
#include "gdiplus/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Gdiplus {
namespace {

constexpr int kNoFailure = -1;
std::atomic<int> failingStep{kNoFailure};
std::atomic<int> failingError{0};

// The error a test asked for at this step, or 0.
int InjectedError(SaveStep step) { return failingStep.load() == static_cast<int>(step) ? failingError.load() : 0; }

Status StatusOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return AccessDenied;
    default:
      return Win32Error;
  }
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Status ReadLink(const std::string& link, std::string& text) {
  std::string buffer(256, '\0');
  while (true) {
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return StatusOfErrno(errno);
    if (static_cast<std::size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(length));
      return Ok;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Follows symbolic links from path to the file they finally name, which
// need not exist yet.
Status ResolveLinks(const std::string& path, std::string& target) {
  constexpr int kMostLinks = 40;
  std::string current = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0) {
      if (errno != ENOENT) return StatusOfErrno(errno);
      target = current;
      return Ok;
    }
    if (!S_ISLNK(info.st_mode)) {
      target = current;
      return Ok;
    }
    std::string link;
    if (const Status status = ReadLink(current, link); status != Ok) return status;
    current = (!link.empty() && link.front() == '/') ? link : FolderOf(current) + "/" + link;
  }
  return Win32Error;  // a loop of links
}

// The process's file-creation mask, read without changing it where the system allows.
mode_t CurrentUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// What the new file takes over from the one it replaces.
struct TargetFile {
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

Status InspectTarget(const std::string& target, TargetFile& file) {
  struct stat info {};
  if (stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) return StatusOfErrno(errno);
    file = TargetFile{false, static_cast<mode_t>(0666 & ~CurrentUmask()), 0, 0};
    return Ok;
  }
  // A folder, a device or a pipe is never replaced by a file.
  if (!S_ISREG(info.st_mode)) return AccessDenied;
  // The rename needs only the folder to be writable; a file the user may not
  // write (read-only, or another user's) is refused as a write to it would be.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return StatusOfErrno(errno);
  file = TargetFile{true, static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
  return Ok;
}

// A temporary file beside the target, removed again unless it was renamed.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!path_.empty() && !renamed_) unlink(path_.c_str());
  }

  // Created exclusively, readable and writable by its owner only.
  Status Create(const std::string& folder) {
    std::string pattern = folder + "/.vorlane-save-XXXXXX";
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) return StatusOfErrno(errno);
    descriptor_ = descriptor;
    path_ = pattern;
    return Ok;
  }

  int Descriptor() const { return descriptor_; }

  Status Close() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return close(descriptor) == 0 ? Ok : StatusOfErrno(errno);
  }

  Status RenameOver(const std::string& target) {
    if (const int injected = InjectedError(SaveStep::Rename); injected != 0) return StatusOfErrno(injected);
    if (rename(path_.c_str(), target.c_str()) != 0) return StatusOfErrno(errno);
    renamed_ = true;
    return Ok;
  }

 private:
  int descriptor_ = -1;
  std::string path_;
  bool renamed_ = false;
};

Status WriteAll(int descriptor, std::span<const BYTE> bytes) {
  const int injected = InjectedError(SaveStep::Write);
  const std::size_t end = injected != 0 ? bytes.size() / 2 : bytes.size();
  std::size_t written = 0;
  while (written < end) {
    const ssize_t count = write(descriptor, bytes.data() + written, std::min<std::size_t>(end - written, 1u << 30));
    if (count < 0) {
      if (errno == EINTR) continue;
      return StatusOfErrno(errno);
    }
    if (count == 0) return Win32Error;  // no progress: never loop forever
    written += static_cast<std::size_t>(count);
  }
  return injected != 0 ? StatusOfErrno(injected) : Ok;
}

// Owner and group first (changing them may clear set-id bits), then the
// permission bits; an owner we may not give is left as it is.
Status TakeOverAttributes(int descriptor, const TargetFile& target) {
  if (target.exists && fchown(descriptor, target.owner, target.group) != 0 && errno != EPERM) {
    return StatusOfErrno(errno);
  }
  return fchmod(descriptor, target.mode) == 0 ? Ok : StatusOfErrno(errno);
}

Status Flush(int descriptor) {
  if (const int injected = InjectedError(SaveStep::Flush); injected != 0) return StatusOfErrno(injected);
  return fsync(descriptor) == 0 ? Ok : StatusOfErrno(errno);
}

// Makes the rename itself durable. The new content is in place by now, so a
// folder that cannot be flushed does not make the save fail.
void FlushFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

}  // namespace

Status ReplaceFileContent(const std::string& pathBytes, std::span<const BYTE> bytes) {
  if (pathBytes.empty()) return InvalidParameter;
  std::string target;
  if (const Status status = ResolveLinks(pathBytes, target); status != Ok) return status;
  TargetFile targetFile;
  if (const Status status = InspectTarget(target, targetFile); status != Ok) return status;

  const std::string folder = FolderOf(target);
  TemporaryFile temporary;
  Status status = temporary.Create(folder);
  if (status == Ok) status = WriteAll(temporary.Descriptor(), bytes);
  if (status == Ok) status = TakeOverAttributes(temporary.Descriptor(), targetFile);
  if (status == Ok) status = Flush(temporary.Descriptor());
  if (status == Ok) status = temporary.Close();
  if (status == Ok) status = temporary.RenameOver(target);
  if (status != Ok) return status;
  FlushFolder(folder);
  return Ok;
}

void SetSaveFailureForTesting(SaveStep step, int errorCode) {
  failingError = errorCode;
  failingStep = static_cast<int>(step);
}

void ClearSaveFailureForTesting() { failingStep = kNoFailure; }

}  // namespace Gdiplus
