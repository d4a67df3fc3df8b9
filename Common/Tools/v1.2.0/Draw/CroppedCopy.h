// The pixel work of cropping, shared by the crop of an image and the crop
// of each frame of an animation.
#pragma once

#include "gdiplus/Gdiplus.h"
#include "win32/WinTypes.h"

#include <memory>
#include <optional>

namespace Draw_ns {

// A new bitmap of the rectangle of from (which must not be empty, nor wider
// or higher than an int), in from's format, 8-bit indexed, 32-bit or 64-bit
// ARGB, with from's palette and property items. Pixels outside from get the
// fill value: for 8 bits fill where given, else the first fully transparent
// palette index (or 0); for 32 and 64 bits transparent black. Raises system error
// 10 for another format, 2 when the bitmap cannot be made and 17 when a
// lock fails.
std::unique_ptr<Gdiplus::Bitmap> CroppedCopy(const RECT& rect, Gdiplus::Bitmap& from,
                                             std::optional<BYTE> fill = std::nullopt);

}  // namespace Draw_ns
