// Reading a whole image file into memory, bounded. The bytes land in
// engine memory (PixelMemory.h): a large file costs no more page faults
// than a bitmap does. The file is read, not mapped: a mapping of a file
// that someone truncates meanwhile faults the process when it reads past
// the new end, where a read just comes back short.
#pragma once

#include "gdiplus/EngineLimits.h"
#include "gdiplus/FileOrigin.h"
#include "gdiplus/GdiplusTypes.h"
#include "gdiplus/PixelMemory.h"

#include <cstdint>
#include <span>
#include <string>

namespace Gdiplus::engine {

// A file's bytes as they were read.
struct FileContent {
  PixelMemory memory;
  std::size_t size = 0;

  std::span<const BYTE> Bytes() const { return {memory.get(), size}; }
};

// Ok, the file's bytes and where they came from (the folder, the name and
// the identity of the file as it was opened, before it was read);
// FileNotFound when nothing is at the path; AccessDenied for a directory or
// a file that may not be read; OutOfMemory for a file beyond maxFileBytes;
// Win32Error for anything else that is not a regular file. The type is
// checked before the file is opened, so a device or a pipe is never opened.
Status ReadWholeFile(const std::string& pathBytes, std::int64_t maxFileBytes, FileContent& out, FileOrigin& origin);

}  // namespace Gdiplus::engine
