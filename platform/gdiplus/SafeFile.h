// Replacing a file's content without risking the original.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <span>
#include <string>

namespace Gdiplus {

// Writes bytes to a new temporary file in the target's folder, flushes it
// to disk, gives it the target's permission bits (and owner and group where
// permitted), renames it over the target and flushes the folder. A symbolic
// link's target is replaced, not the link. On any failure the temporary
// file is removed, the target is untouched, and the status is not Ok.
Status ReplaceFileContent(const std::string& pathBytes, std::span<const BYTE> bytes);

// Test seam: the steps of a save that a test can make fail the way a full
// or failing disk does (permissions cannot make them fail for root). A
// failing write first writes half of the bytes, as a disk that fills up does.
enum class SaveStep { Write, Flush, Rename };
// Every later save fails at step with errorCode (an errno value) until cleared.
void SetSaveFailureForTesting(SaveStep step, int errorCode);
void ClearSaveFailureForTesting();

}  // namespace Gdiplus
