// The trim of a batch of image files: each file is loaded, cut down to the
// rectangle inside the margins and written back over itself. The margins
// are those of the picture as a viewer shows it.
#pragma once

#include "Base/String.h"
#include "win32/WinTypes.h"

#include <cstdint>
#include <functional>
#include <list>

// Margins in pixels; a negative margin widens the image.
struct TrimMargins {
  int top;
  int bottom;
  int left;
  int right;
};

// The crop rectangle {left, top, width - right, height - bottom} of an
// image of this size, in 32-bit wrap-around arithmetic.
RECT TrimRectangle(UINT width, UINT height, const TrimMargins& margins);

// An image's size in pixels before and after its trim, as stored; turned
// when its orientation shows it a quarter turn round, so that a viewer
// shows each size with width and height swapped.
struct TrimSizes {
  UINT oldWidth;
  UINT oldHeight;
  UINT newWidth;
  UINT newHeight;
  bool turned = false;
};

// Trims one file as TrimImageFiles trims each of its files: raises the
// file's Base_ns::Error_cl, or returns the sizes.
TrimSizes TrimImageFile(const Base_ns::String_cl& path, const TrimMargins& margins);

// The most memory a trim of the file takes, told from its header: the
// file while it is decoded, the image and its trimmed copy, and room for
// its metadata and the program. For planning how many trims run at once.
std::uint64_t TrimMemoryBytes(const Base_ns::String_cl& path);

// Loads and crops the file as TrimImageFile does, and writes nothing.
TrimSizes CheckImageFile(const Base_ns::String_cl& path, const TrimMargins& margins);

// Trims the file at source as TrimImageFile does, but writes the result to
// output (an existing file there is replaced, through the same safe save)
// and never writes source: when output leads to the source itself, the
// user error "output would overwrite the source" is raised before anything
// is written. The copy keeps the source's metadata as a trim in place does.
TrimSizes TrimImageFileTo(const Base_ns::String_cl& source, const Base_ns::String_cl& output,
                          const TrimMargins& margins);

// Loads, crops and refuses as TrimImageFileTo does, and writes nothing.
TrimSizes CheckImageFileTo(const Base_ns::String_cl& source, const Base_ns::String_cl& output,
                           const TrimMargins& margins);

// Trims the files in list order; beforeEach, when given, is told of each
// file before it is touched. The first failure raises its Base_ns::Error_cl
// and ends the batch: the files before it stay trimmed, the failed one and
// those after it are left as they were. GDI+ is started for each file and
// shut down after it.
void TrimImageFiles(const std::list<Base_ns::String_cl>& paths, const TrimMargins& margins,
                    const std::function<void(int index, int count, const Base_ns::String_cl& path)>& beforeEach = {});
