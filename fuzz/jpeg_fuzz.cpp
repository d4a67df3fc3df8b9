// Fuzz target of the JPEG decoder. Any input must be refused cleanly or
// decoded, on several threads as on one with the same outcome and pixels;
// a decoded image must encode, and its file must decode again to the same
// size and kind. The images stay below the size the encoder writes in
// strips on several threads; its strip tests cover those.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/ParallelTasks.h"
#include "support/SavableBitmap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Gdiplus;

// Whether the one-thread decode gives another refusal or other pixels.
bool OneThreadDiffers(codecs::FileBytes file, const EngineLimits& limits, codecs::Refusal refusal,
                      const GpBitmap* bitmap) {
  std::unique_ptr<GpBitmap> one;
  codecs::SetCodecThreadsForTesting(1);
  const codecs::Refusal oneRefusal = codecs::DecodeJpeg(file, limits, one);
  codecs::SetCodecThreadsForTesting(4);
  if (oneRefusal != refusal) return true;
  if (bitmap == nullptr) return false;
  const auto bytes = static_cast<std::size_t>(bitmap->Width()) * (bitmap->Format() == PixelFormat8bppIndexed ? 1 : 4);
  for (INT y = 0; y < bitmap->Height(); ++y) {
    if (std::memcmp(bitmap->Row(y), one->Row(y), bytes) != 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // 2^16 pixels reach every path of the decoder (a 65535-pixel side among
  // them, and the decode in bands, which starts at 2^16: two seeds are
  // 256 x 256, with restart markers and without) and keep a run to
  // milliseconds: a mutated frame header of a million pixels, which
  // arithmetic coding or a progressive file fills from a few bytes, made
  // runs of seconds.
  constexpr EngineLimits kLimits{.maxPixels = std::int64_t{1} << 16};
  std::unique_ptr<GpBitmap> bitmap;
  codecs::SetCodecThreadsForTesting(4);  // files with restart markers or without decode in bands
  const codecs::Refusal refusal = codecs::DecodeJpeg(codecs::FileBytes(data, size), kLimits, bitmap);
  if (OneThreadDiffers(codecs::FileBytes(data, size), kLimits, refusal, bitmap.get())) std::abort();
  if (refusal != codecs::Refusal::None) return 0;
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
