// Large PNG files are filtered and compressed in chunks of rows on several
// threads, the chunks' deflate streams joined into one: the file must be
// the same for any number of threads, pass pngcheck (zlib reads the joined
// stream and checks its Adler-32) and decode to the same pixels. The join
// itself must keep any libdeflate stream whole and refuse what is no
// complete stream.
#include "codecs/png/PngTestSupport.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/png/DeflateJoin.h"
#include "support/ScopedCodecThreads.h"

#include <gtest/gtest.h>

#include <libdeflate.h>

#include <random>

namespace {

using namespace Gdiplus;
using namespace png_test;

struct LargeCase {
  const char* name;
  INT width;
  INT height;
  PixelFormat format;
  unsigned paletteEntries;  // of an indexed bitmap: 256 makes a gray ramp
  bool translucent;
};

void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

// Smooth content with grain, which compresses as photographs do.
std::unique_ptr<GpBitmap> Picture(const LargeCase& c) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, c.width, c.height, c.format, bitmap), Ok);
  std::mt19937 random(7);
  for (INT y = 0; y < c.height; ++y) {
    BYTE* row = bitmap->Row(y);
    for (INT x = 0; x < c.width; ++x) {
      const auto grain = static_cast<int>(random() % 9);
      if (c.format == PixelFormat8bppIndexed) {
        row[x] = static_cast<BYTE>((x / 7 + y / 5 + grain / 4) % c.paletteEntries);
        continue;
      }
      row[4 * x] = static_cast<BYTE>(x * 255 / c.width + grain);
      row[4 * x + 1] = static_cast<BYTE>(y * 255 / c.height);
      row[4 * x + 2] = static_cast<BYTE>((x + y) % 200 + grain);
      row[4 * x + 3] = c.translucent ? static_cast<BYTE>(x % 256) : 255;
    }
  }
  for (unsigned i = 0; c.format == PixelFormat8bppIndexed && i < c.paletteEntries; ++i) {
    const ARGB level = c.paletteEntries == 256 ? i : i * 13 % 256;
    bitmap->Palette().push_back(0xFF000000u | level << 16 | (c.paletteEntries == 256 ? level : 255 - level) << 8 |
                                level);
  }
  return bitmap;
}

Bytes Encode(const GpBitmap& bitmap, unsigned threads) {
  const test_support::ScopedCodecThreads fixed(threads);
  std::vector<BYTE> file;
  EXPECT_EQ(codecs::EncodePng(bitmap, file), Ok);
  return file;
}

class PngChunkedEncode : public testing::TestWithParam<LargeCase> {};

TEST_P(PngChunkedEncode, IsTheSameForAnyThreadsAndDecodesToTheSamePixels) {
  const LargeCase& c = GetParam();
  const auto bitmap = Picture(c);
  const Bytes file = Encode(*bitmap, 1);
  EXPECT_EQ(Encode(*bitmap, 5), file);
  EXPECT_EQ(Encode(*bitmap, 32), file);
  std::string report;
  EXPECT_TRUE(PassesPngcheck(file, report)) << report;

  std::unique_ptr<GpBitmap> decoded;
  ASSERT_EQ(codecs::DecodePng(file, Gdiplus::EngineLimits{}, decoded), codecs::Refusal::None);
  const auto back = Normalise(*decoded);
  ASSERT_EQ(back->Format(), bitmap->Format());
  const std::size_t rowBytes = static_cast<std::size_t>(c.width) * (c.format == PixelFormat8bppIndexed ? 1 : 4);
  for (INT y = 0; y < c.height; ++y) {
    ASSERT_TRUE(std::equal(bitmap->Row(y), bitmap->Row(y) + rowBytes, back->Row(y))) << "row " << y;
  }
}

// Every case has several chunks; the first has scanlines enough for two
// workers (they hold at most a third of the scanlines' size), the others
// check the rows each kind of chunk starts from.
INSTANTIATE_TEST_SUITE_P(Kinds, PngChunkedEncode,
                         testing::Values(LargeCase{"Rgb", 2400, 1000, PixelFormat32bppARGB, 0, false},
                                         LargeCase{"Rgba", 900, 800, PixelFormat32bppARGB, 0, true},
                                         LargeCase{"Gray", 2000, 1100, PixelFormat8bppIndexed, 256, false},
                                         LargeCase{"FourBitPalette", 3001, 1500, PixelFormat8bppIndexed, 16, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DeflateFree {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

std::vector<BYTE> RawDeflate(const Bytes& data, int level) {
  std::unique_ptr<libdeflate_compressor, DeflateFree> compressor(libdeflate_alloc_compressor(level));
  std::vector<BYTE> out(libdeflate_deflate_compress_bound(compressor.get(), data.size()));
  out.resize(libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), out.data(), out.size()));
  return out;
}

// Pieces of text, noise (stored blocks) and runs, at every level from
// stored only to the best, end on every bit of a byte; joined, they must
// inflate to the pieces one after another.
TEST(DeflateJoin, StreamsLeftOpenInflateAsOne) {
  std::mt19937 random(11);
  Bytes all;
  std::vector<BYTE> joined;
  for (int piece = 0; piece < 60; ++piece) {
    Bytes data(static_cast<std::size_t>(1 + piece * 997 % 70000));
    for (std::size_t i = 0; i < data.size(); ++i) {
      data[i] = piece % 3 == 0   ? static_cast<BYTE>(random())
                : piece % 3 == 1 ? static_cast<BYTE>("the quick brown fox jumps over "[i % 31] + (i / 500) % 3)
                                 : static_cast<BYTE>(i / 100);
    }
    std::vector<BYTE> stream = RawDeflate(data, piece % 13);
    ASSERT_TRUE(codecs::LeaveDeflateStreamOpen(stream)) << "piece " << piece;
    joined.insert(joined.end(), stream.begin(), stream.end());
    all.insert(all.end(), data.begin(), data.end());
  }
  const Bytes end{1, 2, 3};
  const std::vector<BYTE> last = RawDeflate(end, 6);
  joined.insert(joined.end(), last.begin(), last.end());
  all.insert(all.end(), end.begin(), end.end());

  std::unique_ptr<libdeflate_decompressor, DeflateFree> decompressor(libdeflate_alloc_decompressor());
  Bytes inflated(all.size());
  std::size_t size = 0;
  ASSERT_EQ(libdeflate_deflate_decompress(decompressor.get(), joined.data(), joined.size(), inflated.data(),
                                          inflated.size(), &size),
            LIBDEFLATE_SUCCESS);
  ASSERT_EQ(size, all.size());
  EXPECT_EQ(inflated, all);
}

TEST(DeflateJoin, WhatIsNoCompleteStreamIsLeftAlone) {
  Bytes text(5000);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<BYTE>("abcabd"[i % 6] + i % 7);
  const std::vector<BYTE> stream = RawDeflate(text, 6);
  const std::vector<std::vector<BYTE>> broken{
      {},
      std::vector<BYTE>(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2)),
      {0x07},                    // block type 3
      {0x01, 0x05, 0x00, 0x00},  // a stored block whose length and complement disagree
      {0x03},                    // a fixed block that ends before its end-of-block code
      // A fixed block whose first symbols are a match (length 3, distance
      // 1) with nothing before it: such a stream cannot follow another.
      {0x03, 0x02, 0x00},
  };
  for (const std::vector<BYTE>& bytes : broken) {
    std::vector<BYTE> copy = bytes;
    EXPECT_FALSE(codecs::LeaveDeflateStreamOpen(copy)) << bytes.size() << " bytes";
    EXPECT_EQ(copy, bytes);
  }
}

}  // namespace
