// Fuzz target of the JPEG decoder. Any input must be refused cleanly or
// decoded; a decoded image must encode, and its file must decode again to
// the same size and kind.
#include "gdiplus/codecs/common/Codecs.h"
#include "support/SavableBitmap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Gdiplus;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A megapixel is plenty to reach every path and keeps each run fast.
  constexpr EngineLimits kLimits{.maxPixels = std::int64_t{1} << 20};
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
