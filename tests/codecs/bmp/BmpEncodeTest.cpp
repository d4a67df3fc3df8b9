// Writing BMP files: what each bitmap becomes, and that reading the file
// back gives every pixel again.
#include "BitmapPixels.h"

#include "gdiplus/codecs/common/Codecs.h"

#include <gtest/gtest.h>

namespace {

using namespace Gdiplus;
using Bytes = std::vector<BYTE>;

// Pixel (x, y) holds index (x + 2 * y) % size, so no index passes the end of the palette; with 5
// entries, pixel (3, 1) holds 0. The palette must not be empty, because its size is the divisor.
std::unique_ptr<GpBitmap> Indexed(INT width, INT height, std::vector<ARGB> palette) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, width, height, PixelFormat8bppIndexed, bitmap), Ok);
  for (INT y = 0; y < height; ++y) {
    for (INT x = 0; x < width; ++x) bitmap->Row(y)[x] = static_cast<BYTE>((x + 2 * y) % palette.size());
  }
  // Moved only now, since the loops above still read the size.
  bitmap->Palette() = std::move(palette);
  return bitmap;
}

// Pixels of every colour and, unless opaque, every kind of alpha.
std::unique_ptr<GpBitmap> Argb(INT width, INT height, bool opaque) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, width, height, PixelFormat32bppARGB, bitmap), Ok);
  for (INT y = 0; y < height; ++y) {
    for (INT x = 0; x < width; ++x) {
      // Four bytes a pixel, in the order blue, green, red, alpha.
      BYTE* pixel = bitmap->Row(y) + x * 4;
      pixel[0] = static_cast<BYTE>(x * 37 + y);
      pixel[1] = static_cast<BYTE>(y * 53 + 1);
      pixel[2] = static_cast<BYTE>(x * y + 7);
      // In the 5 x 3 bitmap used below, x + y runs from 0 to 6 and alpha from 0 to 240, so no
      // pixel there is fully opaque.
      pixel[3] = opaque ? 255 : static_cast<BYTE>((x + y) * 40);
    }
  }
  return bitmap;
}

// Reads a little-endian value. The last byte is widened to unsigned first, because 255 << 24 does
// not fit in an int. Nothing checks the length, so the file must reach at + 3.
std::uint32_t Field32(const Bytes& file, std::size_t at) {
  return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (std::uint32_t{file[at + 3]} << 24);
}
std::uint16_t Field16(const Bytes& file, std::size_t at) {
  return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}

// A refused file is recorded as a failure, but the test goes on, and the pointer returned may then
// be null.
std::unique_ptr<GpBitmap> ReadBack(const Bytes& file) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(codecs::DecodeBmp(file, Gdiplus::EngineLimits{}, bitmap), codecs::Refusal::None);
  return bitmap;
}

// An indexed bitmap is written at the smallest depth of 1, 4 or 8 bits that
// holds its palette, and reads back with the same colours at every width
// (each row padding); a 1-bit file reads back as 8-bit indices.
struct IndexedCase {
  std::size_t paletteSize;
  int bitsPerPixel;
  PixelFormat readBack;
};

class BmpIndexedRoundTrip : public testing::TestWithParam<std::tuple<IndexedCase, INT>> {};

TEST_P(BmpIndexedRoundTrip, KeepsColoursAndPaletteAtTheSmallestDepth) {
  const auto& [kind, width] = GetParam();
  std::vector<ARGB> palette;
  // The step stays within 24 bits: entry 16, the last one used, is 0xFFA0B0C0, so every colour
  // remains opaque and distinct.
  for (std::size_t i = 0; i < kind.paletteSize; ++i) palette.push_back(0xFF000000u | static_cast<ARGB>(i * 0x0A0B0C));
  const auto bitmap = Indexed(width, 3, palette);
  Bytes file;
  ASSERT_EQ(codecs::EncodeBmp(*bitmap, file), Ok);
  // Offsets count from the start of the file, whose own header takes 14 bytes: 28 is the bit count
  // at 14 in the info header, 46 the number of colours at 32.
  EXPECT_EQ(Field16(file, 28), kind.bitsPerPixel);
  EXPECT_EQ(Field32(file, 46), kind.paletteSize);
  const auto back = ReadBack(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Format(), kind.readBack);
  EXPECT_EQ(back->Palette(), bitmap->Palette());
  EXPECT_EQ(bmp_test::AllPixels(*back), bmp_test::AllPixels(*bitmap));
}

// Sizes 16 and 17 sit on either side of the step from 4 to 8 bits. At 1 bit, width 8 fills a byte,
// 9 starts another, and 33 needs five bytes, padded to eight. At 4 bits, odd widths end in half a
// byte.
INSTANTIATE_TEST_SUITE_P(DepthsAndWidths, BmpIndexedRoundTrip,
                         testing::Combine(testing::Values(IndexedCase{2, 1, PixelFormat8bppIndexed},
                                                          IndexedCase{5, 4, PixelFormat4bppIndexed},
                                                          IndexedCase{16, 4, PixelFormat4bppIndexed},
                                                          IndexedCase{17, 8, PixelFormat8bppIndexed}),
                                          testing::Values(1, 2, 3, 7, 8, 9, 33)));

TEST(BmpEncodeTest, IndexedPaletteIsExtendedToReachEveryIndex) {
  auto bitmap = Indexed(2, 1, {0xFF112233});
  // Index 9 has no entry in the one-colour palette. The file must therefore list 10 colours, and
  // the pixel reads back as opaque black.
  bitmap->Row(0)[1] = 9;
  Bytes file;
  ASSERT_EQ(codecs::EncodeBmp(*bitmap, file), Ok);
  EXPECT_EQ(Field32(file, 46), 10u);
  EXPECT_EQ(bmp_test::AllPixels(*ReadBack(file)), (std::vector<std::uint32_t>{0xFF112233, 0xFF000000}));
}

TEST(BmpEncodeTest, OpaqueArgbIsWrittenAs24BitsAndReadBackAsItWas) {
  // Rows of one pixel, of two, and of five with padding after them.
  for (const INT width : {1, 2, 5}) {
    const auto bitmap = Argb(width, 3, true);
    Bytes file;
    ASSERT_EQ(codecs::EncodeBmp(*bitmap, file), Ok);
    EXPECT_EQ(Field32(file, 14), 40u);
    EXPECT_EQ(Field16(file, 28), 24);
    // Rows are rounded up to a multiple of four bytes: widths 1, 2 and 5 need 3, 6 and 15 bytes
    // and take 4, 8 and 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(file.size(), 14u + 40 + rowBytes * 3) << width;
    for (std::size_t row = 0; row < 3; ++row) {
      for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < rowBytes; ++pad) {
        // Pixels start at 54, after the 14-byte file header and the 40-byte info header.
        EXPECT_EQ(file[54 + row * rowBytes + pad], 0) << width;
      }
    }
    const auto back = ReadBack(file);
    EXPECT_EQ(back->Format(), PixelFormat32bppARGB);
    EXPECT_EQ(bmp_test::AllPixels(*back), bmp_test::AllPixels(*bitmap)) << width;
  }
}

TEST(BmpEncodeTest, TranslucentArgbKeepsItsAlphaThroughAV5Header) {
  const auto bitmap = Argb(5, 3, false);
  Bytes file;
  ASSERT_EQ(codecs::EncodeBmp(*bitmap, file), Ok);
  EXPECT_EQ(Field32(file, 14), 124u);
  EXPECT_EQ(Field16(file, 28), 32);
  EXPECT_EQ(Field32(file, 30), 3u);           // bit fields
  EXPECT_EQ(Field32(file, 66), 0xFF000000u);  // alpha mask
  const auto back = ReadBack(file);
  EXPECT_EQ(back->Format(), PixelFormat32bppARGB);
  EXPECT_EQ(bmp_test::AllPixels(*back), bmp_test::AllPixels(*bitmap));
}

TEST(BmpEncodeTest, OtherFormatsAreRefused) {
  for (const PixelFormat format : {PixelFormat1bppIndexed, PixelFormat4bppIndexed, PixelFormat24bppRGB,
                                   PixelFormat32bppRGB, PixelFormat16bppRGB565}) {
    std::unique_ptr<GpBitmap> bitmap;
    ASSERT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, 2, 2, format, bitmap), Ok);
    // Filled beforehand, so that the last check can show a refused bitmap leaves the caller's
    // bytes as they were.
    Bytes file{1, 2, 3};
    EXPECT_EQ(codecs::EncodeBmp(*bitmap, file), InvalidParameter) << format;
    EXPECT_EQ(file, (Bytes{1, 2, 3}));
  }
}

}  // namespace
