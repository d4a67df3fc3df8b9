// Fuzz target of the PNG decoder. Any input must be refused cleanly or
// decoded; a decoded image that the tool can save (after the imaging
// module's conversions) must survive our encoder and decoder unchanged.
#include "gdiplus/codecs/Codecs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Gdiplus;

unsigned IndexAt(const GpBitmap& bitmap, INT x, INT y) {
  const unsigned bits = GetPixelFormatSize(bitmap.Format());
  const std::size_t bit = static_cast<std::size_t>(x) * bits;
  return (bitmap.Row(y)[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
}

// What the imaging module keeps: 1/4-bit indexed widened to 8-bit, 24-bit
// RGB to 32-bit ARGB; null for the formats it refuses.
std::unique_ptr<GpBitmap> Savable(const GpBitmap& bitmap) {
  const PixelFormat format = bitmap.Format();
  PixelFormat target = format;
  if (format == PixelFormat1bppIndexed || format == PixelFormat4bppIndexed) target = PixelFormat8bppIndexed;
  if (format == PixelFormat24bppRGB) target = PixelFormat32bppARGB;
  if (target != PixelFormat8bppIndexed && target != PixelFormat32bppARGB) return nullptr;
  std::unique_ptr<GpBitmap> out;
  if (GpBitmap::Create(bitmap.Width(), bitmap.Height(), target, out) != Ok) std::abort();
  out->Palette() = bitmap.Palette();
  for (INT y = 0; y < bitmap.Height(); ++y) {
    BYTE* row = out->Row(y);
    for (INT x = 0; x < bitmap.Width(); ++x) {
      if (format == PixelFormat24bppRGB) {
        std::memcpy(row + 4 * x, bitmap.Row(y) + 3 * x, 3);
        row[4 * x + 3] = 255;
      } else if (format != target) {
        row[x] = static_cast<BYTE>(IndexAt(bitmap, x, y));
      }
    }
    if (format == target) std::memcpy(row, bitmap.Row(y), static_cast<std::size_t>(bitmap.Stride()));
  }
  return out;
}

void CheckRoundTrip(const GpBitmap& bitmap) {
  std::vector<BYTE> file;
  if (codecs::EncodePng(bitmap, file) != Ok) std::abort();
  std::unique_ptr<GpBitmap> decoded;
  if (codecs::DecodePng(file, decoded) != Ok) std::abort();
  const std::unique_ptr<GpBitmap> again = Savable(*decoded);
  if (!again || again->Format() != bitmap.Format() || again->Width() != bitmap.Width() ||
      again->Height() != bitmap.Height() || again->Palette() != bitmap.Palette()) {
    std::abort();
  }
  const auto rowBytes = static_cast<std::size_t>(bitmap.Width()) * GetPixelFormatSize(bitmap.Format()) / 8;
  for (INT y = 0; y < bitmap.Height(); ++y) {
    if (std::memcmp(bitmap.Row(y), again->Row(y), rowBytes) != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A megapixel is plenty to reach every path and keeps each run fast.
  static const bool capped = [] {
    SetMaxImagePixelsForTesting(std::int64_t{1} << 20);
    return true;
  }();
  (void)capped;
  std::unique_ptr<GpBitmap> bitmap;
  if (codecs::DecodePng(codecs::FileBytes(data, size), bitmap) != Ok) return 0;
  if (const std::unique_ptr<GpBitmap> savable = Savable(*bitmap)) CheckRoundTrip(*savable);
  return 0;
}
