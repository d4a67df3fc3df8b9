// Row conversions that the engine and its codecs share.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <cstddef>

namespace Gdiplus {

// width 24-bit pixels (blue, green, red) to 32-bit ones with 255 in the
// fourth byte. The rows must not overlap.
void WidenBgrRow(const BYTE* bgr, BYTE* bgra, std::size_t width);

// width 32-bit pixels to their first three bytes (blue, green, red). The
// rows must not overlap.
void NarrowBgrxRow(const BYTE* bgrx, BYTE* bgr, std::size_t width);

}  // namespace Gdiplus
