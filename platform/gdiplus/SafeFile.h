// Replacing a file's content without risking the original.
#pragma once

#include "gdiplus/FileOrigin.h"
#include "gdiplus/GdiplusTypes.h"

#include <functional>
#include <span>
#include <string>

namespace Gdiplus {

// How a save ended: its status and, when it failed, why, as a short
// English text for messages: the system's text for the error of the call
// that failed ("No space left on device", "Permission denied"), or "file
// changed since it was read" when the target is no longer the file that
// was read. The reason is empty on success and for a failure that no call
// names.
struct SaveResult {
  Status status = Ok;
  std::string reason;
};

// Replaces the file that was read from origin, but only while origin's
// path still leads, through the same folder, to that same unchanged file
// (same device, inode, size, modification and change time); otherwise nothing is
// written and the status is Win32Error. The new content goes into an
// unnamed file in that folder, is flushed to disk, takes over the old
// file's owner and group (where permitted), permission bits, ACL and
// extended attributes, and is renamed over the old file, so the name holds
// either the old content or the new. Saves of one file by several
// processes take turns for the last check and the rename: the later ones
// find the file changed and fail. On success origin.identity names the
// new file, so that it may be saved again.
SaveResult ReplaceReadFile(engine::FileOrigin& origin, std::span<const BYTE> bytes);

// The same for a path that was not read: its links are followed now, and
// the file found there is replaced, or a new one is created.
SaveResult ReplaceFileContent(const std::string& pathBytes, std::span<const BYTE> bytes);

// Test seams. A save goes through these steps in order; Create makes the
// unnamed file (a file system that refuses one, with EOPNOTSUPP, gets a
// hidden named file instead), Check is the last look at the target before
// the rename. The failures are those that permissions cannot make for
// root: a failing write first writes half of the bytes, as a disk that
// fills up does.
enum class SaveStep { Create, Write, Flush, Check, Rename };
// Every later save fails at step with errorCode (an errno value), until it
// is set to 0 again; several steps may fail at once.
void SetSaveFailureForTesting(SaveStep step, int errorCode);
// hook is called as each later save reaches each step, before the step's
// work; an empty hook clears it.
void SetSaveStepHookForTesting(std::function<void(SaveStep)> hook);

}  // namespace Gdiplus
