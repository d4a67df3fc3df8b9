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
  return sum / (3.0 * a.Width() * a.Height());
}

std::unique_ptr<GpBitmap> Savable(const GpBitmap& bitmap) {
  const PixelFormat target = bitmap.Format() == PixelFormat24bppRGB ? PixelFormat32bppARGB : bitmap.Format();
  std::unique_ptr<GpBitmap> out;
  if (GpBitmap::Create(bitmap.Width(), bitmap.Height(), target, out) != Ok) throw std::runtime_error("no bitmap");
  out->Palette() = bitmap.Palette();
  for (INT y = 0; y < bitmap.Height(); ++y) {
    if (target == bitmap.Format()) {
      std::memcpy(out->Row(y), bitmap.Row(y), static_cast<std::size_t>(bitmap.Stride()));
      continue;
    }
    for (INT x = 0; x < bitmap.Width(); ++x) {
      std::memcpy(out->Row(y) + 4 * x, bitmap.Row(y) + 3 * x, 3);
      out->Row(y)[4 * x + 3] = 255;
    }
  }
  return out;
}

std::size_t FindMarker(const Bytes& file, unsigned char code) {
  for (std::size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == code) return i;
  }
  return std::string::npos;
}

}  // namespace jpeg_test
