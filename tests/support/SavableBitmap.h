// What the imaging module keeps of a decoded bitmap before it saves one:
// 1- and 4-bit indexed widened to 8-bit indexed, 24-bit RGB to 32-bit ARGB
// (alpha 255), 48-bit RGB to 64-bit ARGB (alpha 65535), 8-bit indexed,
// 32-bit and 64-bit ARGB copied; the property items
// copied in every case. Null for the formats it
// refuses, or when the copy cannot be made. Header-only, so that fuzz
// targets can use it without the test libraries.
#pragma once

#include "gdiplus/GpBitmap.h"

#include <cstring>
#include <memory>

namespace test_support {

inline unsigned IndexAt(const Gdiplus::GpBitmap& bitmap, INT x, INT y) {
  const unsigned bits = Gdiplus::GetPixelFormatSize(bitmap.Format());
  const std::size_t bit = static_cast<std::size_t>(x) * bits;
  return (bitmap.Row(y)[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
}

inline std::unique_ptr<Gdiplus::GpBitmap> SavableBitmap(const Gdiplus::GpBitmap& bitmap) {
  using namespace Gdiplus;
  const PixelFormat format = bitmap.Format();
  PixelFormat target = format;
  if (format == PixelFormat1bppIndexed || format == PixelFormat4bppIndexed) target = PixelFormat8bppIndexed;
  if (format == PixelFormat24bppRGB) target = PixelFormat32bppARGB;
  if (format == PixelFormat48bppRGB) target = PixelFormat64bppARGB;
  if (target != PixelFormat8bppIndexed && target != PixelFormat32bppARGB && target != PixelFormat64bppARGB) {
    return nullptr;
  }
  std::unique_ptr<GpBitmap> out;
  if (GpBitmap::Create(Gdiplus::EngineLimits{}, bitmap.Width(), bitmap.Height(), target, out) != Ok) return nullptr;
  out->Palette() = bitmap.Palette();
  out->Properties() = bitmap.Properties();
  for (INT y = 0; y < bitmap.Height(); ++y) {
    BYTE* row = out->Row(y);
    if (format == target) {
      std::memcpy(row, bitmap.Row(y), static_cast<std::size_t>(bitmap.Stride()));
      continue;
    }
    for (INT x = 0; x < bitmap.Width(); ++x) {
      if (format == PixelFormat24bppRGB) {
        std::memcpy(row + 4 * x, bitmap.Row(y) + 3 * x, 3);
        row[4 * x + 3] = 255;
      } else if (format == PixelFormat48bppRGB) {
        std::memcpy(row + 8 * x, bitmap.Row(y) + 6 * x, 6);
        row[8 * x + 6] = row[8 * x + 7] = 255;
      } else {
        row[x] = static_cast<BYTE>(IndexAt(bitmap, x, y));
      }
    }
  }
  return out;
}

}  // namespace test_support
