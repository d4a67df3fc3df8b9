// The safe in-place save: a complete, flushed new file renamed over the
// target, and only while the target is still the file that was read.
#include "gdiplus/SafeFile.h"
#include "gdiplus/EndSignalHold.h"
#include "gdiplus/ExtendedAttributes.h"
#include "posix/WholeIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

namespace Gdiplus {
namespace {

using engine::FileDescriptor;
using engine::FileIdentity;
using engine::FileOrigin;
using engine::StatusOfErrno;
using engine::TextOfErrno;

const SaveResult kSaved{};

// A call failed with this errno value.
SaveResult Failed(int error) { return SaveResult{StatusOfErrno(error), TextOfErrno(error)}; }

// What a save answers when the target is no longer the file that was read.
SaveResult Changed() { return SaveResult{Win32Error, "file changed since it was read"}; }

constexpr std::size_t kSteps = static_cast<std::size_t>(SaveStep::Rename) + 1;
std::array<std::atomic<int>, kSteps> failures{};  // the errno value each step fails with, 0 for none

std::function<void(SaveStep)>& StepHook() {
  static std::function<void(SaveStep)> hook;
  return hook;
}

// The save reaches step: a test's hook runs, and the error that a test
// asked for at this step comes back (0 for none).
int Reach(SaveStep step) {
  if (StepHook()) StepHook()(step);
  return failures[static_cast<std::size_t>(step)].load();
}

// Is what a stat call found (result and info) the expected file, or
// nothing when nothing is expected? Reads errno, so it comes right after
// the call.
bool IsExpected(int result, const struct stat& info, const std::optional<FileIdentity>& expected) {
  if (!expected) return result != 0 && errno == ENOENT;
  return result == 0 && S_ISREG(info.st_mode) && FileIdentity::Of(info) == *expected;
}

// Does origin's path still lead, through the folder held open, to the file
// that was found there (or still to nothing)? A folder renamed or swapped,
// a name given to another file or a symbolic link, and a file rewritten
// in place all fail.
bool StillLeadsToOrigin(const FileOrigin& origin) {
  struct stat heldFolder {};
  struct stat folderByPath {};
  if (fstat(origin.folder.Get(), &heldFolder) != 0 || stat(origin.folderPath.c_str(), &folderByPath) != 0 ||
      heldFolder.st_dev != folderByPath.st_dev || heldFolder.st_ino != folderByPath.st_ino) {
    return false;
  }
  struct stat entry {};
  const int entryResult = fstatat(origin.folder.Get(), origin.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW);
  if (!IsExpected(entryResult, entry, origin.identity)) return false;
  struct stat byPath {};
  const int pathResult = stat(origin.path.c_str(), &byPath);
  return IsExpected(pathResult, byPath, origin.identity);
}

// The file at the target's name as the save found it, open for its lock
// and its attributes; not open when a new file is made.
struct Target {
  FileDescriptor file;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

// Opens the file that StillLeadsToOrigin has just checked, without
// following a link or waiting on a pipe swapped in since; what is opened
// must still be that file.
SaveResult OpenTarget(const FileOrigin& origin, Target& target) {
  if (!origin.identity) return kSaved;
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int folder = origin.folder.Get();
  FileDescriptor file(openat(folder, origin.name.c_str(), O_RDONLY | kFlags));
  // A file that may be written but not read.
  if (!file.IsOpen() && errno == EACCES) file = FileDescriptor(openat(folder, origin.name.c_str(), O_WRONLY | kFlags));
  if (!file.IsOpen()) return errno == ELOOP ? Changed() : Failed(errno);
  struct stat info {};
  if (fstat(file.Get(), &info) != 0) return Failed(errno);
  if (!S_ISREG(info.st_mode) || !(FileIdentity::Of(info) == *origin.identity)) return Changed();
  // The rename needs only the folder to be writable; a file the user may not
  // write (read-only, or another user's) is refused as a write to it would be.
  if (faccessat(folder, origin.name.c_str(), W_OK, AT_EACCESS) != 0) return Failed(errno);
  target = Target{std::move(file), static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
  return kSaved;
}

// A hidden name in the target's folder. Names are only tried with
// O_EXCL or link, so a name that is taken just costs another try.
std::string NewTemporaryName() {
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t mixed =
      counter++ ^ (static_cast<std::uint64_t>(now.tv_nsec) << 16) ^ (static_cast<std::uint64_t>(getpid()) << 40);
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;  // splitmix64's finaliser
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
  mixed ^= mixed >> 31;
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = ".vorlane-save-";
  for (int i = 0; i < 6; ++i, mixed /= sizeof kLetters - 1) name += kLetters[mixed % (sizeof kLetters - 1)];
  return name;
}

constexpr int kNameAttempts = 100;

// The new content's file, in the target's folder. It has no name until it
// is complete (O_TMPFILE), so that a save that is killed leaves nothing
// behind; a file system that refuses unnamed files gets a hidden named
// file instead, removed again unless it was renamed over the target.
// While the file has a name, SIGTERM, SIGINT and SIGHUP wait until it is
// renamed or removed (only SIGKILL can leave it behind).
class TemporaryFile {
 public:
  explicit TemporaryFile(int folder) : folder_(folder) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!name_.empty() && !renamed_) unlinkat(folder_, name_.c_str(), 0);
  }

  SaveResult Create(mode_t mode) {
    int error = Reach(SaveStep::Create);
    if (error == 0) {
      file_ = FileDescriptor(openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
      if (file_.IsOpen()) return kSaved;
      error = errno;
    }
    // A kernel without O_TMPFILE takes it for a request to open the folder.
    if (error != EOPNOTSUPP && error != EISDIR) return Failed(error);
    hold_.emplace();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string name = NewTemporaryName();
      file_ = FileDescriptor(openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (file_.IsOpen()) {
        name_ = std::move(name);
        return kSaved;
      }
      if (errno != EEXIST) return Failed(errno);
    }
    return Failed(EEXIST);  // every name tried was taken
  }

  int Descriptor() const { return file_.Get(); }

  // Links an unnamed file in under a hidden name, closes it and renames it
  // over target.
  SaveResult RenameOver(const std::string& target) {
    if (name_.empty()) {
      if (SaveResult linked = Link(); linked.status != Ok) return linked;
    }
    if (const int error = file_.Close(); error != 0) return Failed(error);
    if (renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return Failed(errno);
    renamed_ = true;
    hold_.reset();  // a signal held back meanwhile comes now
    return kSaved;
  }

 private:
  SaveResult Link() {
    const std::string self = "/proc/self/fd/" + std::to_string(file_.Get());
    hold_.emplace();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string name = NewTemporaryName();
      int result = linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
      // Without /proc, the descriptor itself (which needs CAP_DAC_READ_SEARCH).
      if (result != 0 && errno == ENOENT) result = linkat(file_.Get(), "", folder_, name.c_str(), AT_EMPTY_PATH);
      if (result == 0) {
        name_ = std::move(name);
        return kSaved;
      }
      if (errno != EEXIST) return Failed(errno);
    }
    return Failed(EEXIST);  // every name tried was taken
  }

  int folder_;
  FileDescriptor file_;
  std::string name_;  // empty while the file has no name
  bool renamed_ = false;
  std::optional<engine::EndSignalHold> hold_;  // ends after the destructor has removed the file
};

SaveResult WriteAll(int descriptor, std::span<const BYTE> bytes) {
  const int injected = Reach(SaveStep::Write);
  const std::span<const BYTE> toWrite = injected != 0 ? bytes.first(bytes.size() / 2) : bytes;
  if (const int error = posix::WriteAll(descriptor, std::as_bytes(toWrite)); error != 0) return Failed(error);
  return injected != 0 ? Failed(injected) : kSaved;
}

// Gives the new file the old one's owner and group. An owner we may not
// give (we are not root) is left as it is: the file becomes the user's,
// who may write it. The group is kept where we may give it (a group we are
// in); where we may not, the save fails rather than hand the file to
// another group, which would take it from the old group's members.
SaveResult TakeOverOwner(int descriptor, const Target& target) {
  if (fchown(descriptor, target.owner, target.group) == 0) return kSaved;
  if (errno != EPERM) return Failed(errno);
  if (fchown(descriptor, static_cast<uid_t>(-1), target.group) == 0) return kSaved;
  if (errno != EPERM) return Failed(errno);
  struct stat made {};
  if (fstat(descriptor, &made) != 0) return Failed(errno);
  return made.st_gid == target.group ? kSaved : Failed(EPERM);
}

// Owner and group first (changing them clears set-id bits and file
// capabilities), then the labels, the permission bits and the ACL, whose
// setting sets the permission bits it implies. A new file keeps what it
// was created with. The attribute calls answer a status alone, which
// names no reason.
SaveResult TakeOverAttributes(int descriptor, const Target& target) {
  if (!target.file.IsOpen()) return kSaved;
  engine::HandedOnAttributes attributes;
  if (const Status status = engine::ReadHandedOnAttributes(target.file.Get(), attributes); status != Ok) {
    return SaveResult{status, {}};
  }
  if (SaveResult owned = TakeOverOwner(descriptor, target); owned.status != Ok) return owned;
  if (const Status status = engine::WriteLabels(descriptor, attributes); status != Ok) return SaveResult{status, {}};
  if (fchmod(descriptor, target.mode) != 0) return Failed(errno);
  return SaveResult{engine::WriteAccessAcl(descriptor, attributes), {}};
}

SaveResult Flush(int descriptor) {
  if (const int injected = Reach(SaveStep::Flush); injected != 0) return Failed(injected);
  return fsync(descriptor) == 0 ? kSaved : Failed(errno);
}

// Saves of one file by several processes take turns for the last check
// and the rename, so that each later one finds the file changed. The lock
// is held for those few calls only, so a wait of about a second is ample;
// on a file system without locks the check alone guards.
SaveResult LockTarget(const Target& target) {
  if (!target.file.IsOpen()) return kSaved;
  constexpr int kAttempts = 100;
  constexpr timespec kPause{0, 10'000'000};
  for (int attempt = 1;; ++attempt) {
    if (flock(target.file.Get(), LOCK_EX | LOCK_NB) == 0) return kSaved;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return kSaved;
    if (attempt == kAttempts) return SaveResult{ObjectBusy, "file is being saved by another process"};
    nanosleep(&kPause, nullptr);
  }
}

// A failure a test asks for here answers as a changed target does.
SaveResult CheckTarget(const FileOrigin& origin) {
  return Reach(SaveStep::Check) == 0 && StillLeadsToOrigin(origin) ? kSaved : Changed();
}

SaveResult Rename(TemporaryFile& temporary, const FileOrigin& origin) {
  if (const int injected = Reach(SaveStep::Rename); injected != 0) return Failed(injected);
  return temporary.RenameOver(origin.name);
}

// Makes the rename itself durable. The new content is in place by now, so a
// folder that cannot be flushed does not make the save fail.
void FlushFolder(int folder) {
  const FileDescriptor opened(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.IsOpen()) fsync(opened.Get());
}

}  // namespace

SaveResult ReplaceReadFile(FileOrigin& origin, std::span<const BYTE> bytes) {
  if (!StillLeadsToOrigin(origin)) return Changed();
  Target target;
  SaveResult result = OpenTarget(origin, target);
  if (result.status != Ok) return result;

  // A new file is created as any other file there would be (the umask, or
  // the folder's default ACL); a replacing one is private until it has
  // taken over the old one's attributes.
  TemporaryFile temporary(origin.folder.Get());
  struct stat written {};
  result = temporary.Create(target.file.IsOpen() ? 0600 : 0666);
  if (result.status == Ok) result = WriteAll(temporary.Descriptor(), bytes);
  if (result.status == Ok) result = TakeOverAttributes(temporary.Descriptor(), target);
  if (result.status == Ok) result = Flush(temporary.Descriptor());
  if (result.status == Ok && fstat(temporary.Descriptor(), &written) != 0) result = Failed(errno);
  if (result.status == Ok) result = LockTarget(target);
  if (result.status == Ok) result = CheckTarget(origin);
  if (result.status == Ok) result = Rename(temporary, origin);
  if (result.status != Ok) return result;

  target.file.Close();  // ends the lock: the next save of this file may look now
  FlushFolder(origin.folder.Get());
  // The rename itself gives the new file a new change time: its identity is
  // taken after it, from the name, as long as that still is the file written.
  struct stat renamed {};
  if (fstatat(origin.folder.Get(), origin.name.c_str(), &renamed, AT_SYMLINK_NOFOLLOW) == 0 &&
      renamed.st_dev == written.st_dev && renamed.st_ino == written.st_ino) {
    written = renamed;
  }
  origin.identity = FileIdentity::Of(written);
  return kSaved;
}

SaveResult ReplaceFileContent(const std::string& pathBytes, std::span<const BYTE> bytes) {
  FileOrigin origin;
  int error = 0;
  if (const Status status = engine::LocateFile(pathBytes, origin, &error); status != Ok) {
    return SaveResult{status, error != 0 ? TextOfErrno(error) : std::string()};
  }
  struct stat entry {};
  if (fstatat(origin.folder.Get(), origin.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    // A folder, a device or a pipe is never replaced by a file.
    if (S_ISDIR(entry.st_mode)) return Failed(EISDIR);
    if (!S_ISREG(entry.st_mode)) return SaveResult{AccessDenied, "not a regular file"};
    origin.identity = FileIdentity::Of(entry);
  } else if (errno != ENOENT) {
    return Failed(errno);
  }
  return ReplaceReadFile(origin, bytes);
}

void SetSaveFailureForTesting(SaveStep step, int errorCode) { failures[static_cast<std::size_t>(step)] = errorCode; }

void SetSaveStepHookForTesting(std::function<void(SaveStep)> hook) { StepHook() = std::move(hook); }

}  // namespace Gdiplus
