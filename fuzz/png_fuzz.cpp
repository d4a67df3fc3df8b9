// Fuzz target of the PNG decoder. Any input must be refused cleanly or
// decoded; a decoded image that the tool can save (after the imaging
// module's conversions) must survive our encoder and decoder unchanged.
//
// The decoder refuses any chunk whose CRC is wrong, so most raw mutations
// would stop there; the mutator gives most mutated files valid CRCs again.
#include "gdiplus/codecs/common/Codecs.h"
#include "support/SavableBitmap.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// libFuzzer's own mutator; absent when the corpus driver runs the target.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize)
    __attribute__((weak));

namespace {

using namespace Gdiplus;

using test_support::SavableBitmap;

void CheckRoundTrip(const GpBitmap& bitmap) {
  std::vector<BYTE> file;
  if (codecs::EncodePng(bitmap, file) != Ok) std::abort();
  std::unique_ptr<GpBitmap> decoded;
  if (codecs::DecodePng(file, Gdiplus::EngineLimits{}, decoded) != codecs::Refusal::None) std::abort();
  const std::unique_ptr<GpBitmap> again = SavableBitmap(*decoded);
  if (!again || again->Format() != bitmap.Format() || again->Width() != bitmap.Width() ||
      again->Height() != bitmap.Height() || again->Palette() != bitmap.Palette()) {
    std::abort();
  }
  const auto rowBytes = static_cast<std::size_t>(bitmap.Width()) * GetPixelFormatSize(bitmap.Format()) / 8;
  for (INT y = 0; y < bitmap.Height(); ++y) {
    if (std::memcmp(bitmap.Row(y), again->Row(y), rowBytes) != 0) std::abort();
  }
}

// Rewrites the CRC of every whole chunk after the signature.
void ResignChunks(std::uint8_t* data, std::size_t size) {
  std::size_t at = 8;
  while (at + 12 <= size) {
    const std::uint32_t length = (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
                                 (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
    if (length > size - at - 12) return;
    const std::uint32_t crc = libdeflate_crc32(0, data + at + 4, length + 4);
    std::uint8_t* out = data + at + 8 + length;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + std::size_t{length};
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  if (LLVMFuzzerMutate == nullptr) return size;
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 8 != 0) ResignChunks(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A megapixel is plenty to reach every path and keeps each run fast.
  constexpr EngineLimits kLimits{.maxPixels = std::int64_t{1} << 20};
  std::unique_ptr<GpBitmap> bitmap;
  if (codecs::DecodePng(codecs::FileBytes(data, size), kLimits, bitmap) != codecs::Refusal::None) return 0;
  if (const std::unique_ptr<GpBitmap> savable = SavableBitmap(*bitmap)) CheckRoundTrip(*savable);
  return 0;
}
