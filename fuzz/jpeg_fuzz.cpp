// Fuzz target of the JPEG decoder. Any input must be refused cleanly or
// decoded; a decoded image must encode, and its file must decode again to
// the same size and kind.
#include "gdiplus/codecs/Codecs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Gdiplus;

// 24-bit RGB as the imaging module widens it to 32-bit ARGB.
std::unique_ptr<GpBitmap> Savable(const GpBitmap& bitmap) {
  std::unique_ptr<GpBitmap> out;
  const PixelFormat target = bitmap.Format() == PixelFormat24bppRGB ? PixelFormat32bppARGB : bitmap.Format();
  if (GpBitmap::Create(bitmap.Width(), bitmap.Height(), target, out) != Ok) std::abort();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A megapixel is plenty to reach every path and keeps each run fast.
  static const bool capped = [] {
    SetMaxImagePixelsForTesting(std::int64_t{1} << 20);
    return true;
  }();
  (void)capped;
  std::unique_ptr<GpBitmap> bitmap;
  if (codecs::DecodeJpeg(codecs::FileBytes(data, size), bitmap) != Ok) return 0;
  const PixelFormat format = bitmap->Format();
  if (format != PixelFormat24bppRGB && format != PixelFormat8bppIndexed) std::abort();

  std::vector<BYTE> file;
  if (codecs::EncodeJpeg(*Savable(*bitmap), file) != Ok) std::abort();
  std::unique_ptr<GpBitmap> again;
  if (codecs::DecodeJpeg(file, again) != Ok) std::abort();
  if (again->Format() != format || again->Width() != bitmap->Width() || again->Height() != bitmap->Height()) {
    std::abort();
  }
  return 0;
}
