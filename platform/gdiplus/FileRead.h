// Reading a whole image file into memory, bounded.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Gdiplus::engine {

// The largest file the engine reads.
constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;

// Ok and the file's bytes; FileNotFound when nothing is at the path;
// AccessDenied for a directory or a file that may not be read; OutOfMemory
// for a file beyond kMaxFileBytes; Win32Error for anything else that is not
// a readable regular file (a device or pipe is never opened for reading, so
// it cannot block).
Status ReadWholeFile(const std::string& pathBytes, std::vector<BYTE>& out);

}  // namespace Gdiplus::engine
