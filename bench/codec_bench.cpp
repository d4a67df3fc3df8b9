// Decoding and encoding a 24-megapixel image (6000 x 4000) held in memory,
// for the kinds whose pixels are widened on the way in: 1-bit indices to
// 8 bits (BMP, PNG), 16-bit 565 BMP pixels to 32-bit colour through the
// channel tables, and a 32-bit BMP copied row by row as the baseline; and
// the writer packing 8-bit indices into a 1-bit BMP.
#include "gdiplus/codecs/common/Codecs.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace Gdiplus;

constexpr INT kWidth = 6000;
constexpr INT kHeight = 4000;

// Returns null when the bitmap cannot be created. The fill depends only on x and y, so every run
// measures the same bytes.
std::unique_ptr<GpBitmap> Pattern(PixelFormat format) {
  std::unique_ptr<GpBitmap> bitmap;
  if (GpBitmap::Create(Gdiplus::EngineLimits{}, kWidth, kHeight, format, bitmap) != Ok) return nullptr;
  for (INT y = 0; y < kHeight; ++y) {
    BYTE* row = bitmap->Row(y);
    // Counts bytes of the stride, not pixels, so a 32-bit row gets all its 24000 bytes.
    for (INT x = 0; x < bitmap->Stride(); ++x) row[x] = static_cast<BYTE>(x * 7 + y * 13);
    if (format == PixelFormat8bppIndexed) {
      // Leaves only the indices 0 and 1, the two that the palette below defines. 7 and 13 are odd,
      // so the low bit is that of x + y: a checkerboard, with 0 at (0, 0) and 1 at (1, 0).
      for (INT x = 0; x < kWidth; ++x) row[x] &= 1;
    }
  }
  if (format == PixelFormat8bppIndexed) bitmap->Palette() = {0xFF000000u, 0xFFFFFFFFu};
  return bitmap;
}

// Called in the argument of Decode, so the encoding is over before the measured loop starts. The
// result is empty when there is no bitmap.
std::vector<BYTE> Encoded(PixelFormat format, Status (*encode)(const GpBitmap&, std::vector<BYTE>&)) {
  std::vector<BYTE> file;
  const auto bitmap = Pattern(format);
  if (bitmap) encode(*bitmap, file);
  return file;
}

// Writes the low bytes of value, lowest first, as BMP fields are stored: 6000 (0x1770) in 4 bytes
// becomes 70 17 00 00. The vector must already reach at + bytes, and bytes may be at most 4, the
// width of value.
void Put(std::vector<BYTE>& file, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
}

// A bottom-up 565 BMP: a 40-byte header, its three masks, the pixels.
std::vector<BYTE> Bmp565() {
  // Rows are padded to whole 32-bit words: (96000 + 31) / 32 gives 3000 words, 12000 bytes.
  const std::size_t rowBytes = ((kWidth * 16 + 31) / 32) * 4;
  const std::size_t offset = 14 + 40 + 12;
  std::vector<BYTE> file(offset + rowBytes * kHeight);
  file[0] = 'B';
  file[1] = 'M';
  Put(file, 2, static_cast<std::uint32_t>(file.size()), 4);
  Put(file, 10, static_cast<std::uint32_t>(offset), 4);
  Put(file, 14, 40, 4);
  Put(file, 18, kWidth, 4);
  // A positive height is what marks the rows as bottom-up.
  Put(file, 22, kHeight, 4);
  Put(file, 26, 1, 2);
  Put(file, 28, 16, 2);
  Put(file, 30, 3, 4);  // bit fields
  Put(file, 54, 0xF800, 4);
  Put(file, 58, 0x07E0, 4);
  Put(file, 62, 0x001F, 4);
  // Any 16-bit value is a valid 565 pixel, so the bytes need no masking.
  for (std::size_t i = offset; i < file.size(); ++i) file[i] = static_cast<BYTE>(i * 31);
  return file;
}

void Decode(benchmark::State& state, const std::vector<BYTE>& file,
            codecs::Refusal (*decode)(codecs::FileBytes, const EngineLimits&, std::unique_ptr<GpBitmap>&)) {
  for (auto _ : state) {
    // A new holder each time round, so allocating and freeing the bitmap are part of the measured
    // time.
    std::unique_ptr<GpBitmap> bitmap;
    if (decode(file, EngineLimits{}, bitmap) != codecs::Refusal::None) {
      state.SkipWithError("refused");
      break;
    }
    benchmark::DoNotOptimize(bitmap->Pixels());
  }
  // The cast comes first, so the product is computed in double and cannot overflow an int. Each
  // iteration adds 24: 10 iterations in 2 seconds report 120.
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_DecodeBmp1Bit(benchmark::State& state) {
  Decode(state, Encoded(PixelFormat8bppIndexed, codecs::EncodeBmp), codecs::DecodeBmp);
}
void BM_DecodeBmp16Bit565(benchmark::State& state) { Decode(state, Bmp565(), codecs::DecodeBmp); }
void BM_DecodeBmp32BitCopied(benchmark::State& state) {
  Decode(state, Encoded(PixelFormat32bppARGB, codecs::EncodeBmp), codecs::DecodeBmp);
}
void BM_DecodePng1Bit(benchmark::State& state) {
  Decode(state, Encoded(PixelFormat8bppIndexed, codecs::EncodePng), codecs::DecodePng);
}

void BM_EncodeBmp1Bit(benchmark::State& state) {
  // Painted once, outside the loop: only the encoding and the growth of the output vector are
  // timed.
  const auto bitmap = Pattern(PixelFormat8bppIndexed);
  for (auto _ : state) {
    std::vector<BYTE> file;
    if (codecs::EncodeBmp(*bitmap, file) != Ok) {
      state.SkipWithError("not written");
      break;
    }
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_DecodeBmp1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp16Bit565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp32BitCopied)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeBmp1Bit)->Unit(benchmark::kMillisecond);
