// Reads the pixels of an engine bitmap in a form tests can compare: the
// palette colour of indexed pixels, the stored word of 16-bit pixels, and
// ARGB for 24-bit (alpha 255) and 32-bit pixels (the fourth byte as it is).
#pragma once

#include "gdiplus/GpBitmap.h"

#include <cstdint>
#include <vector>

namespace bmp_test {

inline std::uint32_t PixelValue(const Gdiplus::GpBitmap& bitmap, int x, int y) {
  const BYTE* row = bitmap.Row(y);
  const auto& palette = bitmap.Palette();
  switch (bitmap.Format()) {
    case Gdiplus::PixelFormat1bppIndexed:
      return palette.at((row[x / 8] >> (7 - x % 8)) & 1);
    case Gdiplus::PixelFormat4bppIndexed:
      return palette.at((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F);
    case Gdiplus::PixelFormat8bppIndexed:
      return palette.at(row[x]);
    case Gdiplus::PixelFormat16bppRGB555:
    case Gdiplus::PixelFormat16bppRGB565:
    case Gdiplus::PixelFormat16bppARGB1555:
      return static_cast<std::uint32_t>(row[x * 2] | (row[x * 2 + 1] << 8));
    case Gdiplus::PixelFormat24bppRGB:
      return 0xFF000000u | (std::uint32_t{row[x * 3 + 2]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3];
    default:
      return std::uint32_t{row[x * 4]} | (std::uint32_t{row[x * 4 + 1]} << 8) | (std::uint32_t{row[x * 4 + 2]} << 16) |
             (std::uint32_t{row[x * 4 + 3]} << 24);
  }
}

// Every pixel, row by row from the top.
inline std::vector<std::uint32_t> AllPixels(const Gdiplus::GpBitmap& bitmap) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(PixelValue(bitmap, x, y));
  }
  return pixels;
}

}  // namespace bmp_test
