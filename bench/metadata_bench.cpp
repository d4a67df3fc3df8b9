// Metadata of many small pieces: a JPEG file with N comment segments and a
// PNG file with N private chunks (safe to copy), each decoded and encoded
// again with everything kept. The time should grow with N, not with N^2;
// Google Benchmark's complexity fit shows which.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/png/PngChunks.h"
#include "support/SavableBitmap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace Gdiplus;

std::unique_ptr<GpBitmap> SmallPicture() {
  std::unique_ptr<GpBitmap> bitmap;
  if (GpBitmap::Create(Gdiplus::EngineLimits{}, 64, 64, PixelFormat32bppARGB, bitmap) != Ok) std::abort();
  for (INT y = 0; y < 64; ++y) {
    for (INT x = 0; x < 256; ++x) bitmap->Row(y)[x] = static_cast<BYTE>(x % 4 == 3 ? 255 : x + y);
  }
  return bitmap;
}

// The file with pieces inserted after its first count bytes (the start of
// file and the header the codec wrote).
std::vector<BYTE> WithPieces(std::vector<BYTE> file, std::size_t at, const std::vector<BYTE>& piece,
                             std::size_t count) {
  std::vector<BYTE> pieces;
  pieces.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) pieces.insert(pieces.end(), piece.begin(), piece.end());
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), pieces.begin(), pieces.end());
  return file;
}

template <Status (*Encode)(const GpBitmap&, std::vector<BYTE>&),
          codecs::Refusal (*Decode)(codecs::FileBytes, const EngineLimits&, std::unique_ptr<GpBitmap>&)>
void TrimInMemory(benchmark::State& state, const std::vector<BYTE>& file) {
  for (auto _ : state) {
    std::unique_ptr<GpBitmap> decoded;
    if (Decode(file, EngineLimits{}, decoded) != codecs::Refusal::None) std::abort();
    std::vector<BYTE> written;
    if (Encode(*test_support::SavableBitmap(*decoded), written) != Ok) std::abort();
    benchmark::DoNotOptimize(written.data());
  }
  state.SetComplexityN(state.range(0));
}

void BM_JpegComments(benchmark::State& state) {
  std::vector<BYTE> jpeg;
  if (codecs::EncodeJpeg(*SmallPicture(), jpeg) != Ok) std::abort();
  const std::vector<BYTE> comment = {0xFF, 0xFE, 0x00, 0x03, 'A'};
  TrimInMemory<codecs::EncodeJpeg, codecs::DecodeJpeg>(
      state, WithPieces(jpeg, 2, comment, static_cast<std::size_t>(state.range(0))));
}

void BM_PngPrivateChunks(benchmark::State& state) {
  std::vector<BYTE> png;
  if (codecs::EncodePng(*SmallPicture(), png) != Ok) std::abort();
  std::vector<BYTE> chunk;
  const BYTE data[] = {'A'};
  codecs::PngFileWriter(chunk).Chunk("prVt", data);
  TrimInMemory<codecs::EncodePng, codecs::DecodePng>(
      state, WithPieces(png, codecs::kPngSignature.size() + 25, chunk, static_cast<std::size_t>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_JpegComments)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PngPrivateChunks)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
