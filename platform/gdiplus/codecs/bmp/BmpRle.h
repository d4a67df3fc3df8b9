// Run-length coded BMP pixels (RLE8 and RLE4).
#pragma once

#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/Refusal.h"

namespace Gdiplus::codecs::bmp {

// Expands RLE8 (bitsPerIndex 8) or RLE4 (4) data into an indexed bitmap of
// that depth whose rows run top to bottom; the data's first line is the
// bitmap's last row. Pixels that the data skips keep index 0. No escape can
// move the write position outside the image: a run, delta or line end that
// would is corrupt data; data that ends before the image does is truncated.
// maxIndex gets the largest index in the image.
Refusal DecodeRle(FileBytes data, unsigned bitsPerIndex, GpBitmap& bitmap, unsigned& maxIndex);

}  // namespace Gdiplus::codecs::bmp
