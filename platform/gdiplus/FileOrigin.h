// Where a file was found and which version of it was there: what a save
// checks before it replaces a file that was read.
#pragma once

#include "gdiplus/GdiplusTypes.h"
#include "posix/FileDescriptor.h"

#include <sys/stat.h>

#include <optional>
#include <string>

namespace Gdiplus::engine {

using posix::FileDescriptor;

// One version of one file. Another file put at the same name has another
// device or inode; a file rewritten in place has another size,
// modification time or change time. The change time is set by the system
// on every write and no user can set it back, so a rewrite that keeps the
// size and puts the modification time back still shows. Times compare to
// the nanosecond.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileIdentity Of(const struct stat& info);
  friend bool operator==(const FileIdentity& a, const FileIdentity& b);
};

// A path as given, the folder that its symbolic links finally lead to, and
// the file's name in that folder. The folder is held open, so that what is
// done through it cannot be sent elsewhere by a component of the path that
// is swapped afterwards.
struct FileOrigin {
  std::string path;                      // as the caller gave it
  std::string folderPath;                // the folder the links led to, as a path
  FileDescriptor folder;                 // that folder (O_PATH)
  std::string name;                      // the file's name in it
  std::optional<FileIdentity> identity;  // the file found there; none when there was none
};

// Follows the symbolic links of path once, to the file they finally name
// (which need not exist), and opens its folder. origin.identity stays empty.
// error, when given, is set to the errno of the call that failed, or 0 when
// none did (a path that names nothing a file could be).
Status LocateFile(const std::string& path, FileOrigin& origin, int* error = nullptr);

// The status for a failed file call's errno.
Status StatusOfErrno(int error);
// The system's text for an errno value, untranslated ("No space left on
// device"), for messages that name why a file call failed.
std::string TextOfErrno(int error);

}  // namespace Gdiplus::engine
