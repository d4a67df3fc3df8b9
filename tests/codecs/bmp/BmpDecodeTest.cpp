// Every kind of BMP file becomes a bitmap that holds each pixel exactly:
// 4- and 8-bit indices as stored, 1- and 2-bit ones widened to 8 bits,
// 16- and 32-bit pixels as 32-bit colour with each channel's bits repeated
// to fill 8.
#include "BitmapPixels.h"
#include "BmpBuilder.h"

#include "gdiplus/codecs/common/Codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using bmp_test::BmpFields;
using bmp_test::Bytes;
using namespace Gdiplus;

// Builds small BMP files in memory, decodes them and compares the result with values worked out by
// hand. A table of cases pairs the header fields and stored bytes of a file with the format, size
// and colours expected, and one parameterised test runs each of them through the builder, the
// decoder and the pixel reader. The palette tests then vary the declared colour count and the
// indices used, and look at the palette itself. The metadata tests go the other way round first:
// they encode a bitmap that carries a property and decode the same bytes under two limits, one too
// small and one large enough.
struct DecodeCase {
  std::string name;
  BmpFields fields;
  // The format of the decoded bitmap, which can differ from the depth in the file: a 24-bit file
  // is expected as 32bppARGB.
  PixelFormat format;
  INT width;
  // Positive even where the file stores a negative height to mark rows held from the top down.
  INT height;
  std::vector<std::uint32_t> pixels;  // from the top row down
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

// Colours as 0xRRGGBB without alpha, the form the builder takes for palette entries. The three
// bytes differ within each colour, so swapped channels show up.
constexpr std::uint32_t kA = 0x102030, kB = 0xA0B0C0, kC = 0x405060;
constexpr std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// Leaves the rest at the defaults: a 40-byte header, no compression, no palette. The caller
// supplies the padding that brings each uncompressed row to a multiple of four bytes, so three
// 8-bit pixels take four bytes.
BmpFields Fields(std::uint16_t bitCount, std::int32_t width, std::int32_t height, Bytes pixels) {
  BmpFields fields;
  fields.bitCount = bitCount;
  fields.width = width;
  fields.height = height;
  fields.pixels = std::move(pixels);
  return fields;
}

// Sets all four fields, so masks or a palette left out of the call become empty even if the
// argument had them. The colour count is not touched and stays 0 unless a test sets it afterwards.
BmpFields With(BmpFields fields, std::uint32_t headerSize, std::uint32_t compression,
               std::vector<std::uint32_t> masks = {}, std::vector<std::uint32_t> palette = {}) {
  fields.headerSize = headerSize;
  fields.compression = compression;
  fields.masks = std::move(masks);
  fields.palette = std::move(palette);
  return fields;
}

// Shorter than 4 or 8 bits can index, while the colour count stays 0, which in a BMP means the
// full number for the depth. The end of the table therefore follows from the pixel offset: 14 + 40
// + 3 * 4 = 66.
const std::vector<std::uint32_t> kPalette3{kA, kB, kC};

// Stored rows run from the bottom up unless the height is negative, while the expected pixels run
// from the top. In OneBit the first stored row, 0xA0, has the bits 101 and is the bottom row kB,
// kA, kB; the second, 0x60, has 011 and gives the top row kA, kB, kB.
std::vector<DecodeCase> DecodeCases() {
  // The Rle4 case decodes as follows: 5, 0x12 alternates the indices 1 2 1 2 1 over the bottom
  // row, and 0, 0 ends that line. Then 0, 3 announces three literal indices, 2 1 0, packed in
  // 0x21, 0x00. The delta 0, 2, 2, 0 moves two pixels right and no line up, leaving index 0 in the
  // skipped pixels, and 0, 1 ends the picture.
  return {
      {"OneBit",
       With(Fields(1, 3, 2, {0xA0, 0, 0, 0, 0x60, 0, 0, 0}), 40, 0, {}, {kA, kB}),
       PixelFormat8bppIndexed,
       3,
       2,
       {Opaque(kA), Opaque(kB), Opaque(kB), Opaque(kB), Opaque(kA), Opaque(kB)}},
      {"TwoBit",
       With(Fields(2, 5, 1, {0x1B, 0x40, 0, 0}), 40, 0, {}, {kA, kB, kC, 0xFFFFFF}),
       PixelFormat8bppIndexed,
       5,
       1,
       {Opaque(kA), Opaque(kB), Opaque(kC), 0xFFFFFFFF, Opaque(kB)}},
      {"FourBit",
       With(Fields(4, 3, 2, {0x20, 0x10, 0, 0, 0x11, 0x20, 0, 0}), 40, 0, {}, kPalette3),
       PixelFormat4bppIndexed,
       3,
       2,
       {Opaque(kB), Opaque(kB), Opaque(kC), Opaque(kC), Opaque(kA), Opaque(kB)}},
      {"EightBit",
       With(Fields(8, 3, 2, {0, 1, 2, 0, 2, 2, 0, 0}), 40, 0, {}, kPalette3),
       PixelFormat8bppIndexed,
       3,
       2,
       {Opaque(kC), Opaque(kC), Opaque(kA), Opaque(kA), Opaque(kB), Opaque(kC)}},
      {"Rle8RunsLiteralsAndLineEnds",
       With(Fields(8, 3, 2, {2, 1, 1, 2, 0, 0, 0, 3, 2, 0, 1, 0, 0, 1}), 40, 1, {}, kPalette3),
       PixelFormat8bppIndexed,
       3,
       2,
       {Opaque(kC), Opaque(kA), Opaque(kB), Opaque(kB), Opaque(kB), Opaque(kC)}},
      {"Rle4RunsLiteralsAndDeltaSkipsToIndexZero",
       With(Fields(4, 5, 2, {5, 0x12, 0, 0, 0, 3, 0x21, 0x00, 0, 2, 2, 0, 0, 1}), 40, 2, {}, kPalette3),
       PixelFormat4bppIndexed,
       5,
       2,
       {Opaque(kC), Opaque(kB), Opaque(kA), Opaque(kA), Opaque(kA), Opaque(kB), Opaque(kC), Opaque(kB), Opaque(kC),
        Opaque(kB)}},
      {"Rle8WithoutEndMarkWhenEveryLineEnded",
       With(Fields(8, 2, 1, {2, 1, 0, 0}), 40, 1, {}, kPalette3),
       PixelFormat8bppIndexed,
       2,
       1,
       {Opaque(kB), Opaque(kB)}},
      // 0x4210: 5-bit channels of 16 (10000), widened to 10000100.
      {"SixteenBitPlainIs555TopBitUnused",
       Fields(16, 3, 1, {0x00, 0x7C, 0x1F, 0x80, 0x10, 0x42, 0, 0}),
       PixelFormat32bppARGB,
       3,
       1,
       {0xFFFF0000, 0xFF0000FF, 0xFF848484}},
      // 0x0821: red 1, green 1 (6 bits), blue 1: 00001000, 00000100, 00001000.
      {"SixteenBitFields565",
       With(Fields(16, 3, 1, {0x00, 0xF8, 0xE0, 0x07, 0x21, 0x08, 0, 0}), 40, 3, {0xF800, 0x07E0, 0x001F}),
       PixelFormat32bppARGB,
       3,
       1,
       {0xFFFF0000, 0xFF00FF00, 0xFF080408}},
      {"SixteenBitFields1555",
       With(Fields(16, 2, 1, {0x1F, 0x80, 0x00, 0x7C}), 56, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}),
       PixelFormat32bppARGB,
       2,
       1,
       {0xFF0000FF, 0x00FF0000}},
      {"SixteenBitFields4444",
       With(Fields(16, 1, 1, {0x5A, 0x3C, 0, 0}), 108, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}),
       PixelFormat32bppARGB,
       1,
       1,
       {0x33CC55AA}},
      // Red 7 bits, green 1, blue 8 and alpha 7: 1000001 -> 10000011,
      // 1 -> 11111111, 1000000 -> 10000001.
      {"ThirtyTwoBitFields7187",
       With(Fields(32, 1, 1, {0x12, 0x80, 0x41, 0x40}), 108, 3, {0x007F0000, 0x00008000, 0x000000FF, 0x7F000000}),
       PixelFormat32bppARGB,
       1,
       1,
       {0x8183FF12}},
      {"TwentyFourBit",
       Fields(24, 2, 2, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
       PixelFormat32bppARGB,
       2,
       2,
       {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
      {"TopDownTwentyFourBit",
       Fields(24, 2, -2, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
       PixelFormat32bppARGB,
       2,
       2,
       {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}},
      {"ThirtyTwoBitPlainFourthByteBecomes255",
       Fields(32, 2, 1, {1, 2, 3, 0, 4, 5, 6, 7}),
       PixelFormat32bppARGB,
       2,
       1,
       {0xFF030201, 0xFF060504}},
      {"ThirtyTwoBitFieldsWithoutAlpha",
       With(Fields(32, 1, 1, {1, 2, 3, 0}), 40, 3, {0xFF0000, 0xFF00, 0xFF}),
       PixelFormat32bppARGB,
       1,
       1,
       {0xFF030201}},
      {"ThirtyTwoBitV5AlphaMask",
       With(Fields(32, 2, 1, {1, 2, 3, 0x80, 4, 5, 6, 0}), 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
       PixelFormat32bppARGB,
       2,
       1,
       {0x80030201, 0x00060504}},
      {"ThirtyTwoBitV4MasksInAnotherOrder",
       With(Fields(32, 1, 1, {0x40, 0x10, 0x20, 0x30}), 108, 3, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}),
       PixelFormat32bppARGB,
       1,
       1,
       {0x40302010}},
      {"ThirtyTwoBitAlphaFieldsAfterInfoHeader",
       With(Fields(32, 1, 1, {1, 2, 3, 9}), 40, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
       PixelFormat32bppARGB,
       1,
       1,
       {0x09030201}},
      {"ThirtyTwoBitFiveBitChannelsScaled",
       With(Fields(32, 2, 1, {0xFF, 0x7F, 0, 0, 0x10, 0x42, 0, 0}), 40, 3, {0x7C00, 0x03E0, 0x001F}),
       PixelFormat32bppARGB,
       2,
       1,
       {0xFFFFFFFF, 0xFF848484}},
      {"Os2CoreHeaderThreeBytePalette",
       With(Fields(8, 2, 1, {1, 0, 0, 0}), 12, 0, {}, {kA, kB}),
       PixelFormat8bppIndexed,
       2,
       1,
       {Opaque(kB), Opaque(kA)}},
      {"Os2LongHeader",
       With(Fields(8, 2, 1, {1, 0, 0, 0}), 64, 0, {}, {kA, kB}),
       PixelFormat8bppIndexed,
       2,
       1,
       {Opaque(kB), Opaque(kA)}},
      {"Os2ShortHeader", With(Fields(24, 1, 1, {1, 2, 3, 0}), 16, 0), PixelFormat32bppARGB, 1, 1, {0xFF030201}},
      {"IndexBeyondPaletteIsBlack",
       With(Fields(8, 2, 1, {1, 5, 0, 0}), 40, 0, {}, {kA, kB}),
       PixelFormat8bppIndexed,
       2,
       1,
       {Opaque(kB), 0xFF000000}},
  };
}

class BmpDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(BmpDecodeTest, GivesTheFormatAndPixelsOfTheFile) {
  const DecodeCase& c = GetParam();
  const Bytes file = bmp_test::BuildBmp(c.fields);
  ASSERT_TRUE(codecs::IsBmp(file));
  std::unique_ptr<GpBitmap> bitmap;
  // An assertion rather than an expectation, because the lines below dereference the bitmap.
  ASSERT_EQ(codecs::DecodeBmp(file, Gdiplus::EngineLimits{}, bitmap), codecs::Refusal::None);
  EXPECT_EQ(bitmap->Format(), c.format);
  EXPECT_EQ(bitmap->Width(), c.width);
  EXPECT_EQ(bitmap->Height(), c.height);
  // Indexed pixels are looked up with a checked palette access that throws when the index is out
  // of range. IndexBeyondPaletteIsBlack thus passes only if the decoded palette reaches index 5.
  EXPECT_EQ(bmp_test::AllPixels(*bitmap), c.pixels);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, BmpDecodeTest, testing::ValuesIn(DecodeCases()),
                         [](const auto& info) { return info.param.name; });

TEST(BmpPaletteTest, IsExtendedWithBlackUpToTheLargestIndexUsed) {
  // The file stores two colours but uses the indices 1 and 5, so entries 2 to 5 have to be added,
  // which makes six in all.
  BmpFields fields = With(Fields(8, 2, 1, {1, 5, 0, 0}), 40, 0, {}, {kA, kB});
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(codecs::DecodeBmp(bmp_test::BuildBmp(fields), Gdiplus::EngineLimits{}, bitmap), codecs::Refusal::None);
  EXPECT_EQ(bitmap->Palette(),
            (std::vector<ARGB>{Opaque(kA), Opaque(kB), 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}));
}

TEST(BmpPaletteTest, NeverHoldsMoreThanTheDepthCanIndex) {
  BmpFields fields = With(Fields(1, 1, 1, {0x80, 0, 0, 0}), 40, 0, {}, {kA, kB, kC, kC});
  // The declared count matches the four stored entries, yet one bit can index only two. The depth
  // in the file sets this cap, not the 8-bit indices it is widened to. The pixels still start
  // after all four entries, at 14 + 40 + 16 = 70.
  fields.coloursUsed = 4;
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(codecs::DecodeBmp(bmp_test::BuildBmp(fields), Gdiplus::EngineLimits{}, bitmap), codecs::Refusal::None);
  EXPECT_EQ(bitmap->Palette(), (std::vector<ARGB>{Opaque(kA), Opaque(kB)}));
}

TEST(BmpPaletteTest, StopsAtThePixelOffset) {
  // 256 entries declared, room for two before the pixels.
  BmpFields fields = With(Fields(8, 2, 1, {1, 0, 0, 0}), 40, 0, {}, {kA, kB});
  // A table of 256 entries would take 1024 bytes from offset 54, but the pixels start at 62.
  // Reading on would take the pixel bytes for colours.
  fields.coloursUsed = 256;
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(codecs::DecodeBmp(bmp_test::BuildBmp(fields), Gdiplus::EngineLimits{}, bitmap), codecs::Refusal::None);
  EXPECT_EQ(bitmap->Palette(), (std::vector<ARGB>{Opaque(kA), Opaque(kB)}));
}

TEST(BmpPaletteTest, UsedCountBelowTheDepthIsHonoured) {
  // Both pixels use index 0, so the rule that extends the palette to the largest index used adds
  // nothing here, and the size shows the declared count alone.
  BmpFields fields = With(Fields(8, 2, 1, {0, 0, 0, 0}), 40, 0, {}, {kA, kB, kC});
  fields.coloursUsed = 2;
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(codecs::DecodeBmp(bmp_test::BuildBmp(fields), Gdiplus::EngineLimits{}, bitmap), codecs::Refusal::None);
  EXPECT_EQ(bitmap->Palette().size(), 2u);
}

// A profile embedded in a V5 header is kept while it fits in the bound for
// the metadata of one file.
TEST(BmpMetadataBound, AProfileBeyondTheBoundIsDropped) {
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, 2, 2, PixelFormat32bppARGB, bitmap), Ok);
  std::vector<BYTE> profile(600, 0);
  // An ICC profile header names the colour space of its data at byte 16; the rest of this profile
  // stays zero.
  std::copy_n("RGB ", 4, profile.begin() + 16);
  bitmap->Properties().Set(PropertyTagICCProfile, PropertyTagTypeByte, profile);
  std::vector<BYTE> file;
  // Encoding takes no limits, so the whole profile goes into the file. The same bytes are then
  // decoded twice, and only the bound differs.
  ASSERT_EQ(codecs::EncodeBmp(*bitmap, file), Ok);

  Gdiplus::EngineLimits limits;
  // One byte less than the profile.
  limits.maxMetadataBytes = 599;
  std::unique_ptr<GpBitmap> decoded;
  // Exceeding the bound does not refuse the file: decoding succeeds and only the profile is left
  // out.
  ASSERT_EQ(codecs::DecodeBmp(file, limits, decoded), codecs::Refusal::None);
  EXPECT_EQ(decoded->Properties().Find(PropertyTagICCProfile), nullptr);
  // The bound is inclusive, so a profile of exactly 600 bytes is kept.
  limits.maxMetadataBytes = 600;
  ASSERT_EQ(codecs::DecodeBmp(file, limits, decoded), codecs::Refusal::None);
  EXPECT_EQ(BytesOf(decoded->Properties(), PropertyTagICCProfile).size(), 600u);
}

// The name of a linked profile, which a V5 header points at as it would
// at an embedded one, is held to the same bound: a crafted header may
// name most of the file. Its colour-space fields go with it.
TEST(BmpMetadataBound, ALinkedProfileNameBeyondTheBoundIsDropped) {
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, 2, 2, PixelFormat32bppARGB, bitmap), Ok);
  // The colour-space type takes 4 bytes, the end points 36 and the gamma values 12, which makes
  // 52; the rendering intent adds 4. With the 600-byte name appended below, the property holds 656
  // bytes.
  std::vector<BYTE> fields(52 + 4, 0);     // type, end points and gamma, intent
  std::copy_n("KNIL", 4, fields.begin());  // "LINK" as a little-endian word
  fields.insert(fields.end(), 600, 'n');
  bitmap->Properties().Set(PropertyTagBmpColourSpace, PropertyTagTypeUndefined, fields);
  std::vector<BYTE> file;
  ASSERT_EQ(codecs::EncodeBmp(*bitmap, file), Ok);

  Gdiplus::EngineLimits limits;
  // Too small for the name alone, whether or not the 56 bytes before it count towards the bound.
  limits.maxMetadataBytes = 599;
  std::unique_ptr<GpBitmap> decoded;
  ASSERT_EQ(codecs::DecodeBmp(file, limits, decoded), codecs::Refusal::None);
  // The property is missing as a whole; no type or end points remain without the name they belong
  // to.
  EXPECT_EQ(decoded->Properties().Find(PropertyTagBmpColourSpace), nullptr);
  // Above the full 656 bytes, so this result does not depend on how the fields are counted either.
  limits.maxMetadataBytes = 700;
  ASSERT_EQ(codecs::DecodeBmp(file, limits, decoded), codecs::Refusal::None);
  const std::span<const BYTE> kept = BytesOf(decoded->Properties(), PropertyTagBmpColourSpace);
  // Copied into a vector because std::span has no equality operator. Comparing the whole property
  // shows that type, end points, gamma, intent and name all survive the round trip unchanged.
  EXPECT_EQ(std::vector<BYTE>(kept.begin(), kept.end()), fields);
}

}  // namespace
