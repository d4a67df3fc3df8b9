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

// width 48-bit pixels (blue, green, red, 16 bits each) to 64-bit ones with
// 65535 as the alpha. The rows must not overlap.
void WidenBgr48Row(const BYTE* bgr48, BYTE* bgra64, std::size_t width);

// width 64-bit pixels (blue, green, red, alpha, 16 bits each) to 32-bit
// ones, each sample rounded to the nearest of 8 bits (v * 255 / 65535), so
// that 8-bit values widened by repeating their byte come back as they
// were. The rows must not overlap.
void NarrowBgra64Row(const BYTE* bgra64, BYTE* bgra, std::size_t width);

}  // namespace Gdiplus
