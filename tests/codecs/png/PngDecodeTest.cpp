// Decoding damaged and crafted PNG files: whatever is truncated, fails a
// checksum or asks for too much memory is refused and leaves the caller's
// bitmap alone; animations are refused; what decodes is consistent.
#include "codecs/png/PngTestSupport.h"
#include "gdiplus/codecs/Codecs.h"
#include "support/ScopedPixelCap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Gdiplus;
using namespace png_test;

// A bitmap that a failed decode must leave in place.
std::unique_ptr<GpBitmap> Sentinel() {
  std::unique_ptr<GpBitmap> bitmap;
  GpBitmap::Create(1, 1, PixelFormat32bppARGB, bitmap);
  return bitmap;
}

// Decodes and checks that a failure left out as it was.
Status Decode(const Bytes& file, std::unique_ptr<GpBitmap>& out) {
  std::unique_ptr<GpBitmap> sentinel = Sentinel();
  const GpBitmap* before = sentinel.get();
  const Status status = codecs::DecodePng(file, sentinel);
  if (status != Ok) {
    EXPECT_EQ(sentinel.get(), before) << "a failed decode replaced the bitmap";
  }
  out = std::move(sentinel);
  return status;
}

Status Decode(const Bytes& file) {
  std::unique_ptr<GpBitmap> bitmap;
  return Decode(file, bitmap);
}

std::size_t IndexOf(const std::vector<Chunk>& chunks, const std::string& type) {
  const auto found = std::find_if(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.type == type; });
  return static_cast<std::size_t>(found - chunks.begin());
}

void Put32(Bytes& data, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    data[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

TEST(PngSignature, IsRecognisedByContentOnly) {
  const Bytes png = ReadSuiteFile("basn0g08.png");
  EXPECT_TRUE(codecs::IsPng(png));
  EXPECT_TRUE(codecs::IsPng(Bytes(png.begin(), png.begin() + 8)));
  EXPECT_FALSE(codecs::IsPng(Bytes(png.begin(), png.begin() + 7)));
  EXPECT_FALSE(codecs::IsPng(Bytes{}));
  EXPECT_FALSE(codecs::IsPng(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}));
  EXPECT_EQ(Decode(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}), UnknownImageFormat);
}

// Every prefix of a file, plain and interlaced, is refused.
class PngTruncation : public testing::TestWithParam<std::string> {};

TEST_P(PngTruncation, EveryPrefixIsRefused) {
  const Bytes file = ReadSuiteFile(GetParam());
  ASSERT_EQ(Decode(file), Ok);
  for (std::size_t length = 0; length < file.size(); ++length) {
    EXPECT_EQ(Decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length))), UnknownImageFormat)
        << "prefix of " << length << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PngTruncation, testing::Values("basn6a08.png", "basi3p02.png", "basn0g01.png"),
                         [](const auto& info) { return info.param.substr(0, 8); });

// A CRC error in any chunk, critical or not, is refused.
class PngCrcError : public testing::TestWithParam<std::string> {};

TEST_P(PngCrcError, IsRefused) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  chunks.insert(chunks.begin() + 1, Chunk{"tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}});
  Bytes file = BuildPng(chunks);
  ASSERT_EQ(Decode(file), Ok);

  std::size_t at = 8;
  for (const Chunk& chunk : chunks) {
    if (chunk.type == GetParam()) break;
    at += 12 + chunk.data.size();
  }
  ASSERT_LT(at, file.size());
  const std::size_t crcAt = at + 8 + chunks[IndexOf(chunks, GetParam())].data.size();
  file[crcAt] ^= 0x01;
  EXPECT_EQ(Decode(file), UnknownImageFormat);
}

INSTANTIATE_TEST_SUITE_P(Chunks, PngCrcError, testing::Values("IHDR", "tEXt", "IDAT", "IEND"));

TEST(PngDamage, AnAdlerChecksumErrorIsRefused) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  Chunk& data = chunks[IndexOf(chunks, "IDAT")];
  data.data.back() ^= 0x01;  // the last byte of the zlib stream's Adler-32
  EXPECT_EQ(Decode(BuildPng(chunks)), UnknownImageFormat);
}

TEST(PngDamage, TooFewRowsAreRefused) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  Put32(chunks[0].data, 4, 64);  // the data holds 32 rows
  EXPECT_EQ(Decode(BuildPng(chunks)), UnknownImageFormat);
}

TEST(PngDamage, DataAfterTheLastRowIsRefused) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  Put32(chunks[0].data, 4, 16);  // the data holds 32 rows
  EXPECT_EQ(Decode(BuildPng(chunks)), UnknownImageFormat);
}

TEST(PngDamage, AMissingEndChunkIsRefused) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  chunks.pop_back();
  EXPECT_EQ(Decode(BuildPng(chunks)), UnknownImageFormat);
}

TEST(PngChunks, AnUnknownCriticalChunkIsRefusedAnUnknownAncillaryOneIgnored) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  std::vector<Chunk> ancillary = chunks;
  ancillary.insert(ancillary.begin() + 1, Chunk{"vpAg", {1, 2, 3}});
  EXPECT_EQ(Decode(BuildPng(ancillary)), Ok);
  chunks.insert(chunks.begin() + 1, Chunk{"CRIT", {1, 2, 3}});
  EXPECT_EQ(Decode(BuildPng(chunks)), UnknownImageFormat);
}

TEST(PngChunks, AnAnimatedFileIsRefused) {
  // Writing back the default image alone would lose the animation.
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn6a08.png"));
  chunks.insert(chunks.begin() + 1, Chunk{"acTL", {0, 0, 0, 1, 0, 0, 0, 0}});
  EXPECT_EQ(Decode(BuildPng(chunks)), UnknownImageFormat);
}

struct SizeCase {
  const char* name;
  std::uint32_t width;
  std::uint32_t height;
  Status expected;
};

class PngImageSize : public testing::TestWithParam<SizeCase> {};

TEST_P(PngImageSize, IsCheckedBeforeAnyPixelMemory) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  Put32(chunks[0].data, 0, GetParam().width);
  Put32(chunks[0].data, 4, GetParam().height);
  EXPECT_EQ(Decode(BuildPng(chunks)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Headers, PngImageSize,
                         testing::Values(SizeCase{"WiderThanAnySide", 65536, 1, UnknownImageFormat},
                                         SizeCase{"ZeroWidth", 0, 32, UnknownImageFormat},
                                         SizeCase{"BeyondThePixelCap", 65535, 65535, OutOfMemory},
                                         SizeCase{"JustBeyondThePixelCap", 16384, 16385, OutOfMemory}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngImageSize, FollowsTheEngineCap) {
  test_support::ScopedPixelCap cap(32 * 31);
  EXPECT_EQ(Decode(ReadSuiteFile("basn2c08.png")), OutOfMemory);
  cap.Set(32 * 32);
  EXPECT_EQ(Decode(ReadSuiteFile("basn2c08.png")), Ok);
}

TEST(PngPalette, IndicesBeyondThePaletteGetOpaqueBlack) {
  // basn3p04 uses 15 of its colours; cut the palette to 8 entries.
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn3p04.png"));
  std::unique_ptr<GpBitmap> whole;
  ASSERT_EQ(Decode(BuildPng(chunks), whole), Ok);
  Chunk& palette = chunks[IndexOf(chunks, "PLTE")];
  palette.data.resize(8 * 3);

  std::unique_ptr<GpBitmap> cut;
  ASSERT_EQ(Decode(BuildPng(chunks), cut), Ok);
  ASSERT_EQ(cut->Format(), PixelFormat4bppIndexed);
  ASSERT_EQ(cut->Palette().size(), whole->Palette().size());
  for (std::size_t i = 0; i < cut->Palette().size(); ++i) {
    EXPECT_EQ(cut->Palette()[i], i < 8 ? whole->Palette()[i] : 0xFF000000u) << "entry " << i;
  }
  for (INT y = 0; y < cut->Height(); ++y) {
    EXPECT_TRUE(std::equal(cut->Row(y), cut->Row(y) + cut->Width() / 2, whole->Row(y))) << "row " << y;
  }
}

struct FlagsCase {
  const char* file;
  UINT flags;
};

class PngPaletteFlags : public testing::TestWithParam<FlagsCase> {};

TEST_P(PngPaletteFlags, TellGrayAndAlpha) {
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(Decode(ReadSuiteFile(GetParam().file), bitmap), Ok);
  EXPECT_EQ(bitmap->PaletteFlags(), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Files, PngPaletteFlags,
                         testing::Values(FlagsCase{"basn3p08.png", 0}, FlagsCase{"tbbn3p08.png", PaletteFlagsHasAlpha},
                                         FlagsCase{"basn0g04.png", PaletteFlagsGrayScale},
                                         FlagsCase{"tbbn0g04.png", PaletteFlagsGrayScale | PaletteFlagsHasAlpha}),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 8); });

}  // namespace
