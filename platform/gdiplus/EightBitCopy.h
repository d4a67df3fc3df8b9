// The 8-bit copy of a bitmap of 16-bit samples, for the encoders of formats
// that hold 8 bits a sample (BMP, GIF, JPEG): the codec table hands them
// the copy, so that no encoder needs to know 16-bit samples.
#pragma once

#include "gdiplus/GpBitmap.h"

#include <memory>

namespace Gdiplus::engine {

// True for the formats of 16-bit samples the engine narrows: 48-bit RGB
// and 64-bit ARGB.
bool HasSixteenBitSamples(PixelFormat format);

// A 32-bit ARGB copy of a 48-bit RGB or 64-bit ARGB bitmap, each sample
// rounded to the nearest 8-bit value (48-bit pixels opaque), with the
// bitmap's property items. InvalidParameter for another format,
// OutOfMemory when the copy cannot be had; out is untouched on failure.
Status EightBitCopy(const GpBitmap& bitmap, std::unique_ptr<GpBitmap>& out);

}  // namespace Gdiplus::engine
