// Reading a whole image file into memory, bounded.
#pragma once

#include "gdiplus/FileOrigin.h"
#include "gdiplus/GdiplusTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Gdiplus::engine {

// The largest file the engine reads.
constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;

// Ok, the file's bytes and where they came from (the folder, the name and
// the identity of the file as it was opened, before it was read);
// FileNotFound when nothing is at the path; AccessDenied for a directory or
// a file that may not be read; OutOfMemory for a file beyond kMaxFileBytes;
// Win32Error for anything else that is not a regular file. The type is
// checked before the file is opened, so a device or a pipe is never opened.
Status ReadWholeFile(const std::string& pathBytes, std::vector<BYTE>& out, FileOrigin& origin);

}  // namespace Gdiplus::engine
