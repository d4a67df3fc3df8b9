// Helpers of the JPEG codec tests: the fixture files, colours of decoded
// pixels, and the imaging module's widening of 24-bit RGB.
#pragma once

#include "gdiplus/GpBitmap.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace jpeg_test {

using Bytes = std::vector<unsigned char>;
using Rgb = std::array<int, 3>;

Bytes ReadFixture(const std::string& name);

// The colour of a pixel of a 24-bit RGB, 32-bit ARGB or 8-bit indexed bitmap.
Rgb ColourAt(const Gdiplus::GpBitmap& bitmap, INT x, INT y);

// The largest difference of any channel.
int Distance(const Rgb& a, const Rgb& b);

// The mean of the channels' absolute differences over two same-sized bitmaps.
double MeanDifference(const Gdiplus::GpBitmap& a, const Gdiplus::GpBitmap& b);

// Where the first marker with this code at or after from starts (its 0xFF
// byte); npos when absent.
std::size_t FindMarker(const Bytes& file, unsigned char code, std::size_t from = 0);

}  // namespace jpeg_test
