// Fuzz target for the BMP reader: any bytes are either refused or give a
// bitmap; a bitmap the writer takes must come back pixel for pixel.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/IndexedRows.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace Gdiplus;

// An indexed, 24-bit or 32-bit pixel as a colour.
ARGB ColourAt(const GpBitmap& bitmap, INT x, INT y) {
  const BYTE* row = bitmap.Row(y);
  if (IsIndexedPixelFormat(bitmap.Format())) {
    return bitmap.Palette().at(codecs::IndexAt(row, static_cast<std::size_t>(x), GetPixelFormatSize(bitmap.Format())));
  }
  if (bitmap.Format() == PixelFormat24bppRGB) {
    return 0xFF000000u | (ARGB{row[x * 3 + 2]} << 16) | (ARGB{row[x * 3 + 1]} << 8) | row[x * 3];
  }
  return ARGB{row[x * 4]} | (ARGB{row[x * 4 + 1]} << 8) | (ARGB{row[x * 4 + 2]} << 16) | (ARGB{row[x * 4 + 3]} << 24);
}

void CheckRoundTrip(const GpBitmap& bitmap) {
  std::vector<BYTE> file;
  if (codecs::EncodeBmp(bitmap, file) != Ok) std::abort();
  std::unique_ptr<GpBitmap> back;
  if (codecs::DecodeBmp(file, Gdiplus::EngineLimits{}, back) != codecs::Refusal::None) std::abort();
  if (back->Width() != bitmap.Width() || back->Height() != bitmap.Height()) std::abort();
  for (INT y = 0; y < bitmap.Height(); ++y) {
    for (INT x = 0; x < bitmap.Width(); ++x) {
      if (ColourAt(*back, x, y) != ColourAt(bitmap, x, y)) std::abort();
    }
  }
}

// The GIF writer must take any ARGB bitmap, with an exact palette or a
// reduced one, and write a file its reader accepts at the same size.
void CheckGifWriter(const GpBitmap& bitmap) {
  std::vector<BYTE> file;
  if (codecs::EncodeGif(bitmap, file) != Ok) std::abort();
  codecs::DecodedFrames back;
  if (codecs::DecodeGif(file, Gdiplus::EngineLimits{}, back) != codecs::Refusal::None || back.size() != 1) std::abort();
  if (back[0]->Width() != bitmap.Width() || back[0]->Height() != bitmap.Height()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A smaller cap keeps each run quick; the reader's checks are the same.
  constexpr EngineLimits kLimits{.maxPixels = std::int64_t{1} << 20};
  std::unique_ptr<GpBitmap> bitmap;
  if (codecs::DecodeBmp(codecs::FileBytes(data, size), kLimits, bitmap) != codecs::Refusal::None) return 0;
  if (bitmap->Format() == PixelFormat8bppIndexed || bitmap->Format() == PixelFormat32bppARGB) {
    CheckRoundTrip(*bitmap);
  }
  if (bitmap->Format() == PixelFormat32bppARGB) CheckGifWriter(*bitmap);
  return 0;
}
