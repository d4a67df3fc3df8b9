// Fuzz target for the GIF reader: any bytes are either refused or
// give an 8-bit indexed bitmap, which must survive the writer and the
// reader pixel for pixel.
#include "gdiplus/codecs/Codecs.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace Gdiplus;

void CheckRoundTrip(const GpBitmap& bitmap) {
  std::vector<BYTE> file;
  if (codecs::EncodeGif(bitmap, file) != Ok) std::abort();
  std::unique_ptr<GpBitmap> back;
  if (codecs::DecodeGif(file, back) != codecs::Refusal::None) std::abort();
  if (back->Width() != bitmap.Width() || back->Height() != bitmap.Height()) std::abort();
  for (INT y = 0; y < bitmap.Height(); ++y) {
    for (INT x = 0; x < bitmap.Width(); ++x) {
      if (back->Palette().at(back->Row(y)[x]) != bitmap.Palette().at(bitmap.Row(y)[x])) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A smaller cap keeps each run quick; the reader's checks are the same.
  static const bool capped = (SetMaxImagePixelsForTesting(1 << 20), true);
  (void)capped;
  std::unique_ptr<GpBitmap> bitmap;
  if (codecs::DecodeGif(codecs::FileBytes(data, size), bitmap) != codecs::Refusal::None) return 0;
  if (bitmap->Format() != PixelFormat8bppIndexed) std::abort();
  CheckRoundTrip(*bitmap);
  return 0;
}
