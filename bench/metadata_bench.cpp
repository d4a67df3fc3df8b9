// Metadata of many small pieces: a JPEG file with N comment segments and a
// PNG file with N private chunks (safe to copy), each decoded and encoded
// again with everything kept. The time should grow with N, not with N^2;
// Google Benchmark's complexity fit shows which.
//
// And EXIF blocks whose thumbnail directory is crafted to make its removal
// slow (N strips, or 65535 entries, each over the whole block) beside a
// plain block of the same size, in a PNG eXIf chunk of 1 to 7 MiB (a PNG
// keeps no ancillary chunk over 8 MiB): the crafted ones
// should take no more than a few times the plain one.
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

// A little-endian TIFF block of size bytes: IFD0 with an orientation, and
// as thumbnail directory what thumbnail writes at offset 26 (nothing for a
// plain block).
using ThumbnailWriter = void (*)(std::vector<BYTE>& block);

void PutU16(std::vector<BYTE>& block, std::size_t at, std::uint32_t value) {
  block[at] = static_cast<BYTE>(value);
  block[at + 1] = static_cast<BYTE>(value >> 8);
}
void PutU32(std::vector<BYTE>& block, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) block[at + i] = static_cast<BYTE>(value >> (8 * i));
}
void PutEntry(std::vector<BYTE>& block, std::size_t at, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
              std::uint32_t value) {
  PutU16(block, at, tag);
  PutU16(block, at + 2, type);
  PutU32(block, at + 4, count);
  PutU32(block, at + 8, value);
}

constexpr std::size_t kThumbnailIfd = 26;

// Strips at 8, each over the rest of the block, as many as the block holds
// offsets and counts for.
void StripsOverTheBlock(std::vector<BYTE>& block) {
  const auto size = static_cast<std::uint32_t>(block.size());
  const std::uint32_t arrays = kThumbnailIfd + 2 + 2 * 12 + 4;
  const std::uint32_t strips = (size - arrays) / 8;
  PutU16(block, kThumbnailIfd, 2);
  PutEntry(block, kThumbnailIfd + 2, 0x0111, 4, strips, arrays);
  PutEntry(block, kThumbnailIfd + 14, 0x0117, 4, strips, arrays + 4 * strips);
  for (std::uint32_t i = 0; i < strips; ++i) {
    PutU32(block, arrays + 4 * i, 8);
    PutU32(block, arrays + 4 * (strips + i), size - 8);
  }
}

// 65535 entries, each a value over the rest of the block.
void EntriesOverTheBlock(std::vector<BYTE>& block) {
  constexpr std::uint32_t kEntries = 65535;
  PutU16(block, kThumbnailIfd, kEntries);
  for (std::uint32_t i = 0; i < kEntries; ++i) {
    PutEntry(block, kThumbnailIfd + 2 + 12 * i, 0x0300, 7, static_cast<std::uint32_t>(block.size()) - 8, 8);
  }
}

std::vector<BYTE> ExifBlock(std::size_t size, ThumbnailWriter thumbnail) {
  std::vector<BYTE> block(size, 0);
  block[0] = 'I';
  block[1] = 'I';
  PutU16(block, 2, 42);
  PutU32(block, 4, 8);
  PutU16(block, 8, 1);
  PutEntry(block, 10, 0x0112, 3, 1, 1);
  if (thumbnail != nullptr) {
    PutU32(block, 22, kThumbnailIfd);
    thumbnail(block);
  }
  return block;
}

void ExifChunk(benchmark::State& state, ThumbnailWriter thumbnail) {
  std::vector<BYTE> png;
  if (codecs::EncodePng(*SmallPicture(), png) != Ok) std::abort();
  std::vector<BYTE> chunk;
  codecs::PngFileWriter(chunk).Chunk("eXIf", ExifBlock(static_cast<std::size_t>(state.range(0)) << 20, thumbnail));
  TrimInMemory<codecs::EncodePng, codecs::DecodePng>(state,
                                                     WithPieces(png, codecs::kPngSignature.size() + 25, chunk, 1));
}

void BM_ExifPlain(benchmark::State& state) { ExifChunk(state, nullptr); }
void BM_ExifStripsOverTheBlock(benchmark::State& state) { ExifChunk(state, StripsOverTheBlock); }
void BM_ExifEntriesOverTheBlock(benchmark::State& state) { ExifChunk(state, EntriesOverTheBlock); }

}  // namespace

BENCHMARK(BM_ExifPlain)->Arg(1)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExifStripsOverTheBlock)->Arg(1)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExifEntriesOverTheBlock)->Arg(1)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegComments)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PngPrivateChunks)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
