// Fuzz target of the JPEG decoder. Any input must be refused cleanly or
// decoded; a decoded image must encode, and its file must decode again to
// the same size and kind. The images stay below the size the encoder
// writes in strips on several threads; its strip tests cover those.
#include "gdiplus/codecs/common/Codecs.h"
#include "support/SavableBitmap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Gdiplus;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // 65536 pixels reach every path of the decoder (a 65535-pixel side among
  // them) and keep a run to milliseconds: a mutated frame header of a
  // million pixels, which arithmetic coding or a progressive file fills
  // from a few bytes, made runs of seconds.
  constexpr EngineLimits kLimits{.maxPixels = std::int64_t{1} << 16};
  std::unique_ptr<GpBitmap> bitmap;
  if (codecs::DecodeJpeg(codecs::FileBytes(data, size), kLimits, bitmap) != codecs::Refusal::None) return 0;
  const PixelFormat format = bitmap->Format();
  if (format != PixelFormat32bppARGB && format != PixelFormat8bppIndexed) std::abort();

  std::vector<BYTE> file;
  const std::unique_ptr<GpBitmap> savable = test_support::SavableBitmap(*bitmap);
  if (!savable || codecs::EncodeJpeg(*savable, file) != Ok) std::abort();
  std::unique_ptr<GpBitmap> again;
  if (codecs::DecodeJpeg(file, Gdiplus::EngineLimits{}, again) != codecs::Refusal::None) std::abort();
  if (again->Format() != format || again->Width() != bitmap->Width() || again->Height() != bitmap->Height()) {
    std::abort();
  }
  return 0;
}
