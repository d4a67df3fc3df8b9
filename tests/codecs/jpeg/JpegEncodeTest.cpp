// The JPEG writer: what each bitmap becomes, close colours after a round
// trip through our decoder, the quality setting, and refused formats.
#include "codecs/jpeg/JpegTestSupport.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "support/SavableBitmap.h"

#include <gtest/gtest.h>

namespace {

using namespace Gdiplus;
using namespace jpeg_test;

std::unique_ptr<GpBitmap> MakeBitmap(INT width, INT height, PixelFormat format) {
  std::unique_ptr<GpBitmap> bitmap;
  // ASSERT works only in functions that return void, so a failure is recorded here and the test
  // runs on.
  EXPECT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, width, height, format, bitmap), Ok);
  return bitmap;
}

// Goes through the real decoder, so a test sees the bitmap a user would load back. Failures are
// only recorded, which is why callers check the result for null before they use it. The encoded
// bytes are handed out on request, even when decoding fails.
std::unique_ptr<GpBitmap> EncodeAndDecode(const GpBitmap& bitmap, Bytes* fileOut = nullptr) {
  std::vector<BYTE> file;
  EXPECT_EQ(codecs::EncodeJpeg(bitmap, file), Ok);
  EXPECT_TRUE(codecs::IsJpeg(file));
  std::unique_ptr<GpBitmap> decoded;
  EXPECT_EQ(codecs::DecodeJpeg(file, Gdiplus::EngineLimits{}, decoded), codecs::Refusal::None);
  if (fileOut != nullptr) *fileOut = file;
  return decoded;
}

// Smooth colours, as in a photo.
std::unique_ptr<GpBitmap> Photo(INT width, INT height, BYTE alpha) {
  auto bitmap = MakeBitmap(width, height, PixelFormat32bppARGB);
  for (INT y = 0; y < height; ++y) {
    for (INT x = 0; x < width; ++x) {
      BYTE* p = bitmap->Row(y) + 4 * x;
      // As x stays below width, no channel wraps around: at width 61 blue runs from 40 to 187, and
      // at height 37 green falls from 200 to 84.
      p[0] = static_cast<BYTE>(40 + x * 150 / width);
      p[1] = static_cast<BYTE>(200 - y * 120 / height);
      p[2] = static_cast<BYTE>(90 + (x + y) * 60 / (width + height));
      p[3] = alpha;
    }
  }
  return bitmap;
}

TEST(JpegEncode, ArgbBecomesColourWithAlphaDropped) {
  // Both alphas must meet the same bound, so a fully transparent pixel keeps its colour instead of
  // turning black or blending with a background. MeanDifference compares red, green and blue only.
  for (const BYTE alpha : {BYTE{255}, BYTE{0}}) {
    // Neither side is a multiple of 8, so the blocks at the right and bottom edges are only partly
    // filled.
    const auto bitmap = Photo(61, 37, alpha);
    const auto decoded = EncodeAndDecode(*bitmap);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Format(), PixelFormat32bppARGB);
    ASSERT_EQ(decoded->Width(), 61);
    ASSERT_EQ(decoded->Height(), 37);
    EXPECT_LT(MeanDifference(*bitmap, *decoded), 2.0) << "alpha " << int{alpha};
  }
}

struct IndexedCase {
  const char* name;
  std::vector<ARGB> palette;
  PixelFormat decodedFormat;
};

std::vector<ARGB> Ramp(unsigned entries) {
  std::vector<ARGB> ramp;
  for (unsigned i = 0; i < entries; ++i) {
    // Spreads the levels evenly from 0 to 255: with 16 entries the step is 17. At least two
    // entries are needed, as one would divide by zero.
    const unsigned level = i * 255 / (entries - 1);
    ramp.push_back(0xFF000000u | level << 16 | level << 8 | level);
  }
  return ramp;
}

std::vector<ARGB> Colours() {
  std::vector<ARGB> colours;
  // No entry is gray: entry 0 is pure green, and in the others red and blue differ (16 and 7 in
  // entry 1).
  for (unsigned i = 0; i < 16; ++i) colours.push_back(0xFF000000u | (i * 16) << 16 | (255 - i * 16) << 8 | (i * 7));
  return colours;
}

class JpegIndexedEncode : public testing::TestWithParam<IndexedCase> {};

TEST_P(JpegIndexedEncode, GrayRampsBecomeGrayOthersColour) {
  const IndexedCase& c = GetParam();
  auto bitmap = MakeBitmap(48, 32, PixelFormat8bppIndexed);
  bitmap->Palette() = c.palette;
  // Blocks of one index each, so that compression keeps them close.
  for (INT y = 0; y < 32; ++y) {
    for (INT x = 0; x < 48; ++x) {
      // The blocks are numbered 0 to 5, and the factor 37 spreads them over the palette: 0, 37,
      // 74, 111, 148, 185 with 256 entries, and 0, 5, 10, 15, 4, 9 with 16.
      bitmap->Row(y)[x] = static_cast<BYTE>(((x / 16) + 3 * (y / 16)) * 37 % c.palette.size());
    }
  }
  const auto decoded = EncodeAndDecode(*bitmap);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->Format(), c.decodedFormat);
  for (INT y = 4; y < 32; y += 16) {
    for (INT x = 4; x < 48; x += 16) {
      // Compares the middle of each 16x16 block: columns 8, 24 and 40 in rows 8 and 24.
      EXPECT_LE(Distance(ColourAt(*decoded, x + 4, y + 4), ColourAt(*bitmap, x + 4, y + 4)), 4) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Palettes, JpegIndexedEncode,
                         testing::Values(IndexedCase{"FullGrayRamp", Ramp(256), PixelFormat8bppIndexed},
                                         IndexedCase{"SixteenLevelGrayRamp", Ramp(16), PixelFormat8bppIndexed},
                                         IndexedCase{"Colours", Colours(), PixelFormat32bppARGB}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegEncode, UsesQualityNinety) {
  Bytes file;
  EncodeAndDecode(*Photo(16, 16, 255), &file);
  const std::size_t table = FindMarker(file, 0xDB);
  ASSERT_NE(table, std::string::npos);
  // The DC step of the luminance table: 16 scaled by 20 % at quality 90.
  EXPECT_EQ(file[table + 5], 3);
}

TEST(JpegEncode, RefusesFormatsTheImagingModuleNeverSaves) {
  for (const PixelFormat format : {PixelFormat1bppIndexed, PixelFormat4bppIndexed, PixelFormat24bppRGB,
                                   PixelFormat32bppRGB, PixelFormat48bppRGB, PixelFormat64bppARGB}) {
    const auto bitmap = MakeBitmap(4, 4, format);
    // Filled beforehand, so the check below shows that a refusal neither clears nor extends the
    // caller's output.
    std::vector<BYTE> out = {1, 2, 3};
    EXPECT_EQ(codecs::EncodeJpeg(*bitmap, out), InvalidParameter) << std::hex << format;
    EXPECT_EQ(out, (std::vector<BYTE>{1, 2, 3}));
  }
}

TEST(JpegEncode, RefusesImagesBeyondJpegDimensions) {
  // One pixel more than the 65500 libjpeg allows for a side; a height of 1 keeps the bitmap small.
  const auto bitmap = MakeBitmap(65501, 1, PixelFormat32bppARGB);
  std::vector<BYTE> out = {1, 2, 3};
  EXPECT_NE(codecs::EncodeJpeg(*bitmap, out), Ok);
  EXPECT_EQ(out, (std::vector<BYTE>{1, 2, 3}));
}

class JpegRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(JpegRoundTrip, KeepsSizeAndKindAndStaysClose) {
  std::unique_ptr<GpBitmap> original;
  ASSERT_EQ(codecs::DecodeJpeg(ReadFixture(GetParam()), Gdiplus::EngineLimits{}, original), codecs::Refusal::None);
  const auto loaded = test_support::SavableBitmap(*original);
  ASSERT_NE(loaded, nullptr);
  const auto decoded = EncodeAndDecode(*loaded);
  ASSERT_NE(decoded, nullptr);
  // Gray has to come back as 8-bit indexed. The CMYK file is already 32-bit ARGB once decoded, so
  // it returns as colour.
  EXPECT_EQ(decoded->Format(), original->Format());
  ASSERT_EQ(decoded->Width(), original->Width());
  ASSERT_EQ(decoded->Height(), original->Height());
  // Sharp quadrant edges in a small image lose some colour to chroma subsampling.
  EXPECT_LT(MeanDifference(*original, *decoded), 6.0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegRoundTrip,
                         testing::Values("baseline-420.jpg", "progressive.jpg", "odd-size.jpg", "gray.jpg",
                                         "cmyk-adobe.jpg"),
                         [](const auto& info) {
                           std::string name = info.param.substr(0, info.param.find('.'));
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace
