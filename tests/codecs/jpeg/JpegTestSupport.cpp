/*
 * Brings pixels of three formats to red, green and blue ints through ColourAt, so that
 * MeanDifference can compare bitmaps whose formats differ.
 */
#include "codecs/jpeg/JpegTestSupport.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace jpeg_test {

using namespace Gdiplus;

Bytes ReadFixture(const std::string& name) {
  return test_support::ReadFileBytes(std::filesystem::path(VORLANE_JPEG_FIXTURES) / name);
}

Rgb ColourAt(const GpBitmap& bitmap, INT x, INT y) {
  const BYTE* row = bitmap.Row(y);
  switch (bitmap.Format()) {
    case PixelFormat24bppRGB:
      // Rows store blue first, so channels are read backwards: pixel 2 has its red at byte 8.
      return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    case PixelFormat32bppARGB:
      return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    case PixelFormat8bppIndexed: {
      const ARGB colour = bitmap.Palette().at(row[x]);
      return {static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
              static_cast<int>(colour & 0xFF)};
    }
    default:
      throw std::runtime_error("unexpected pixel format");
  }
}

int Distance(const Rgb& a, const Rgb& b) {
  int largest = 0;
  // Channels are ints, so a difference may go negative before abs: {10, 20, 30} against {12, 15,
  // 30} gives 5.
  for (std::size_t i = 0; i < 3; ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

double MeanDifference(const GpBitmap& a, const GpBitmap& b) {
  double sum = 0;
  for (INT y = 0; y < a.Height(); ++y) {
    for (INT x = 0; x < a.Width(); ++x) {
      const Rgb p = ColourAt(a, x, y);
      const Rgb q = ColourAt(b, x, y);
      for (std::size_t i = 0; i < 3; ++i) sum += std::abs(p[i] - q[i]);
    }
  }
  // Starting from 3.0 makes the whole product a double, so large sizes cannot overflow INT.
  return sum / (3.0 * a.Width() * a.Height());
}

std::size_t FindMarker(const Bytes& file, unsigned char code, std::size_t from) {
  // Adding to i, not subtracting from size(), keeps an empty file from wrapping around.
  for (std::size_t i = from; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == code) return i;
  }
  return std::string::npos;
}

}  // namespace jpeg_test
