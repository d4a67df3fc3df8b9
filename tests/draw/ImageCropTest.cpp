// Cropping bitmaps made through the stand-in.
#include "Draw/Image.h"

#include "draw/DrawTestSupport.h"
#include "gdiplus/GpBitmap.h"
#include "support/LoweredLimits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

using Draw_ns::BitmapHolder_cl;
using Draw_ns::Image_cl;
using draw_test::MakeBitmap;
using draw_test::Palette;
using draw_test::Pixels;
using draw_test::ReadPalette;
using draw_test::ReadPixels;
using draw_test::SystemMessageOf;

// The sides differ, so a crop that swapped width with height, or rows with columns, would give
// another size or other pixels.
constexpr int kWidth = 4;
constexpr int kHeight = 3;

// Every source pixel distinct: index 10 * y + x + 1, or in 32 bits the
// bytes (y, x, 7, 200), in 64 bits (y, x, 7, 200, 1, 2, 3, 4), so that no
// source pixel equals a fill value.
Pixels SourcePixels(int bytesPerPixel) {
  // In 8 bits the indices are 1 to 4, 11 to 14 and 21 to 24, so neither fill index the tests
  // expect, 5 or 0, occurs among them. In the wider formats the fourth byte, 200, tells a source
  // pixel from the all-zero fill.
  Pixels pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (bytesPerPixel == 1) {
        pixels.push_back(static_cast<BYTE>(10 * y + x + 1));
      } else {
        pixels.insert(pixels.end(), {static_cast<BYTE>(y), static_cast<BYTE>(x), 7, 200});
        if (bytesPerPixel == 8) pixels.insert(pixels.end(), {1, 2, 3, 4});
      }
    }
  }
  return pixels;
}

// What the crop must give, pixel by pixel: inside the source its pixel,
// outside it the fill value.
Pixels ExpectedCrop(const RECT& rect, int bytesPerPixel, const Pixels& source, const Pixels& fill) {
  // The fill must be exactly bytesPerPixel long, or the expected bytes no longer line up with the
  // bitmap's. For a left edge of -2, each row starts with two fills and goes on with source pixels
  // from column 0.
  Pixels expected;
  for (long long y = rect.top; y < rect.bottom; ++y) {
    for (long long x = rect.left; x < rect.right; ++x) {
      if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
        // Source rows lie one after another without padding: in 32 bits the pixel at x 1, y 1
        // starts at byte (1 * 4 + 1) * 4 = 20.
        const auto at = source.begin() + (y * kWidth + x) * bytesPerPixel;
        expected.insert(expected.end(), at, at + bytesPerPixel);
      } else {
        expected.insert(expected.end(), fill.begin(), fill.end());
      }
    }
  }
  return expected;
}

// A palette whose first fully transparent entry is index 5.
Palette PaletteWithTransparentFive() {
  // Forty entries cover the largest source index, 24.
  Palette palette(40, 0xFF808080);
  palette[3] = 0x01000000;  // nearly, not fully, transparent
  // Zero alpha with a white colour: an entry counts as transparent by its alpha, not by its whole
  // value being 0. Index 9 is fully transparent too, so a search that ran on to the last match
  // would be caught.
  palette[5] = 0x00FFFFFF;
  palette[9] = 0x00000000;
  return palette;
}

struct CropCase {
  const char* name;
  RECT rect;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const CropCase& value, std::ostream* out) { *out << value.name; }

// Right and bottom are exclusive. BeyondEverySide is 8 x 6, of which 12 pixels come from the
// source and 36 are fill; the Wholly cases touch no source pixel, and WhollyRight starts exactly
// on the first column outside.
const CropCase kRectangles[] = {
    {"WholeImage", {0, 0, kWidth, kHeight}},
    {"Inside", {1, 1, 3, 2}},
    {"TwoLeftOfTheImage", {-2, 0, kWidth, kHeight}},
    {"BeyondEverySide", {-1, -2, kWidth + 3, kHeight + 1}},
    {"RightAndBottomOnly", {2, 1, kWidth + 2, kHeight + 2}},
    {"WhollyLeft", {-5, 0, -1, 2}},
    {"WhollyRight", {kWidth, 0, kWidth + 3, 2}},
    {"WhollyAbove", {0, -4, 2, 0}},
    {"WhollyBelowAndRight", {kWidth + 10, kHeight + 10, kWidth + 12, kHeight + 11}},
};

class CropRectangleTest : public testing::TestWithParam<CropCase> {
 protected:
  BitmapHolder_cl source;
  BitmapHolder_cl result;

  // The test sets source first; fill is the bytes of one pixel outside the image. The source is
  // read before the crop, since that copy serves both to build the expected result and to show
  // that the crop wrote nothing back.
  void Check(int bytesPerPixel, const Pixels& fill) {
    const RECT& rect = GetParam().rect;
    const Pixels before = ReadPixels(*source.GetBitmap());
    Image_cl::Crop(rect, source, result);

    Gdiplus::Bitmap& cropped = *result.GetBitmap();
    EXPECT_EQ(cropped.GetPixelFormat(), source.GetBitmap()->GetPixelFormat());
    EXPECT_EQ(static_cast<LONG>(cropped.GetWidth()), rect.right - rect.left);
    EXPECT_EQ(static_cast<LONG>(cropped.GetHeight()), rect.bottom - rect.top);
    EXPECT_EQ(ReadPixels(cropped), ExpectedCrop(rect, bytesPerPixel, before, fill));
    EXPECT_EQ(ReadPixels(*source.GetBitmap()), before) << "the source is unchanged";
  }
};

TEST_P(CropRectangleTest, EightBitFillsWithTheFirstTransparentIndex) {
  source.Reset(
      MakeBitmap(kWidth, kHeight, Gdiplus::PixelFormat8bppIndexed, SourcePixels(1), PaletteWithTransparentFive()));
  Check(1, {5});
  // The palette must come along entry for entry, since the fill index 5 is transparent only
  // through it.
  EXPECT_EQ(ReadPalette(*result.GetBitmap()), PaletteWithTransparentFive());
}

// With every entry opaque there is nothing transparent to find, and the fill falls back to index
// 0, which here shows as opaque black.
TEST_P(CropRectangleTest, EightBitWithoutTransparentEntryFillsWithZero) {
  source.Reset(MakeBitmap(kWidth, kHeight, Gdiplus::PixelFormat8bppIndexed, SourcePixels(1), Palette(40, 0xFF000000)));
  Check(1, {0});
}

TEST_P(CropRectangleTest, ThirtyTwoBitFillsWithTransparentBlack) {
  source.Reset(MakeBitmap(kWidth, kHeight, Gdiplus::PixelFormat32bppARGB, SourcePixels(4)));
  Check(4, {0, 0, 0, 0});
}

TEST_P(CropRectangleTest, SixtyFourBitFillsWithTransparentBlack) {
  source.Reset(MakeBitmap(kWidth, kHeight, Gdiplus::PixelFormat64bppARGB, SourcePixels(8)));
  // Parentheses give eight zero bytes, one 64-bit pixel; braces would give the two bytes 8 and 0.
  Check(8, Pixels(8, 0));
}

// Each rectangle runs once for each of the four tests above. The names become part of the test
// names, so they must stay unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Draw, CropRectangleTest, testing::ValuesIn(kRectangles),
                         [](const auto& info) { return std::string(info.param.name); });

class ImageCropTest : public testing::Test {
 protected:
  BitmapHolder_cl source;
  BitmapHolder_cl result;
};

// The expected row is written out by hand, so this case does not lean on ExpectedCrop: columns -2
// and -1 take index 5, then 7, 8 and 9 follow.
TEST_F(ImageCropTest, TwoPixelsLeftShiftsTheColumns) {
  source.Reset(MakeBitmap(3, 1, Gdiplus::PixelFormat8bppIndexed, {7, 8, 9}, PaletteWithTransparentFive()));
  Image_cl::Crop(RECT{-2, 0, 3, 1}, source, result);
  EXPECT_EQ(ReadPixels(*result.GetBitmap()), (Pixels{5, 5, 7, 8, 9}));
}

// No palette is given, so the search for a transparent entry has nothing to look at; column 2, the
// one outside, must still get 0.
TEST_F(ImageCropTest, AnEmptyPaletteFillsWithZero) {
  source.Reset(MakeBitmap(2, 1, Gdiplus::PixelFormat8bppIndexed, {7, 8}));
  Image_cl::Crop(RECT{0, 0, 3, 1}, source, result);
  EXPECT_EQ(ReadPixels(*result.GetBitmap()), (Pixels{7, 8, 0}));
}

TEST_F(ImageCropTest, EveryFormatCopiesThePropertyItems) {
  const std::vector<draw_test::Item> items = {{Gdiplus::PropertyTagExifBlock, Gdiplus::PropertyTagTypeUndefined, {1}},
                                              {Gdiplus::PropertyTagOrientation, Gdiplus::PropertyTagTypeShort, {8, 0}}};
  for (const Gdiplus::PixelFormat format :
       {Gdiplus::PixelFormat8bppIndexed, Gdiplus::PixelFormat32bppARGB, Gdiplus::PixelFormat64bppARGB}) {
    // Four pixels at the format's size in bits, over 8: 4, 16 or 32 bytes.
    source.Reset(MakeBitmap(2, 2, format, Pixels(4 * Gdiplus::GetPixelFormatSize(format) / 8, 1)));
    draw_test::SetItems(*source.GetBitmap(), items);
    Image_cl::Crop(RECT{-1, 0, 1, 1}, source, result);
    EXPECT_EQ(draw_test::ReadItems(*result.GetBitmap()), items) << format;
    EXPECT_EQ(draw_test::ReadItems(*source.GetBitmap()), items) << format;
  }
}

TEST_F(ImageCropTest, TheResultReplacesTheBitmapHeldBefore) {
  source.Reset(MakeBitmap(2, 2, Gdiplus::PixelFormat32bppARGB, Pixels(16, 3)));
  // The earlier bitmap differs in size, format and content, so anything left of it would show.
  result.Reset(MakeBitmap(5, 5, Gdiplus::PixelFormat8bppIndexed, Pixels(25, 1)));
  Image_cl::Crop(RECT{0, 0, 1, 2}, source, result);
  EXPECT_EQ(result.GetBitmap()->GetWidth(), 1u);
  EXPECT_EQ(ReadPixels(*result.GetBitmap()), Pixels(8, 3));

  // Cropping a holder into itself replaces its bitmap only at the end.
  Image_cl::Crop(RECT{0, 1, 1, 3}, result, result);
  // The held bitmap is 1 x 2 by now. The rectangle takes its row 1, the four 3s, and row 2, which
  // lies outside and becomes transparent black.
  EXPECT_EQ(ReadPixels(*result.GetBitmap()), (Pixels{3, 3, 3, 3, 0, 0, 0, 0}));
}

// The rectangle is checked first, then the source's presence, then its format.
struct RefusedCrop {
  const char* name;
  RECT rect;
  Gdiplus::PixelFormat sourceFormat;  // PixelFormatUndefined: an empty source
  std::u16string message;
};
void PrintTo(const RefusedCrop& value, std::ostream* out) { *out << value.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RefusedCropTest : public ImageCropTest, public testing::WithParamInterface<RefusedCrop> {};

TEST_P(RefusedCropTest, RaisesAndLeavesBothHoldersAsTheyWere) {
  const Gdiplus::PixelFormat format = GetParam().sourceFormat;
  if (format != Gdiplus::PixelFormatUndefined) {
    // Four rows, each rounded up to whole bytes: at 4 bits a row is (16 + 7) / 8 = 2 bytes, at 24
    // bits 12.
    const std::size_t bytes = 4 * ((Gdiplus::GetPixelFormatSize(format) * 4 + 7) / 8);
    source.Reset(MakeBitmap(4, 4, format, Pixels(bytes, 0x11), Palette(16, 0xFF000000)));
  }
  auto* sourceBitmap = source.PeekBitmap();
  // The holder takes the bitmap over; the bare pointer stays behind to check that the very same
  // object is still held after the refusal, not an equal copy.
  auto* earlier = MakeBitmap(1, 1, Gdiplus::PixelFormat32bppARGB, {1, 2, 3, 4}).release();
  result.Reset(earlier);

  EXPECT_EQ(SystemMessageOf([&] { Image_cl::Crop(GetParam().rect, source, result); }), GetParam().message);

  EXPECT_EQ(source.PeekBitmap(), sourceBitmap);
  EXPECT_EQ(result.PeekBitmap(), earlier);
  EXPECT_EQ(ReadPixels(*earlier), (Pixels{1, 2, 3, 4}));
}

// In English: the crop area is not set correctly; there is no image; only 8-bit and 32-bit images
// can be handled; creating the image failed. The third text does not name 64-bit ARGB, which is
// accepted all the same.
const std::u16string kBadRect = u"裁剪区域设置不正确。";
const std::u16string kNoImage = u"没有图像存在。";
const std::u16string kNot8Or32 = u"只能处理8位色和32位色图像。";
const std::u16string kCreateFailed = u"创建图像失败。";
constexpr Gdiplus::PixelFormat kNone = Gdiplus::PixelFormatUndefined;
constexpr Gdiplus::PixelFormat k8 = Gdiplus::PixelFormat8bppIndexed;
constexpr Gdiplus::PixelFormat k32 = Gdiplus::PixelFormat32bppARGB;

// Cases with two faults pin the order of the checks by the message that wins. WidthJustBeyondInt
// is INT_MAX + 1 wide, one too many; WidestInt and TallestInt measure exactly INT_MAX, pass the
// rectangle check and fail only when the bitmap is made. ThirtyTwoBitRgb shows that the format
// itself counts, not its bits per pixel.
INSTANTIATE_TEST_SUITE_P(
    Draw, RefusedCropTest,
    testing::Values(RefusedCrop{"ZeroWidthBeforeEmptySource", {2, 0, 2, 3}, kNone, kBadRect},
                    RefusedCrop{"NegativeHeightBeforeFormat", {0, 3, 2, 1}, Gdiplus::PixelFormat24bppRGB, kBadRect},
                    RefusedCrop{"ZeroHeight", {0, 1, 4, 1}, k8, kBadRect},
                    RefusedCrop{"WidthBeyondInt", {INT_MIN, 0, INT_MAX, 1}, k32, kBadRect},
                    RefusedCrop{"WidthJustBeyondInt", {-1, 0, INT_MAX, 1}, k32, kBadRect},
                    RefusedCrop{"HeightBeyondInt", {0, -2, 1, INT_MAX}, k8, kBadRect},
                    RefusedCrop{"EmptySourceBeforeFormat", {0, 0, 1, 1}, kNone, kNoImage},
                    RefusedCrop{"FourBit", {0, 0, 1, 1}, Gdiplus::PixelFormat4bppIndexed, kNot8Or32},
                    RefusedCrop{"TwentyFourBit", {0, 0, 1, 1}, Gdiplus::PixelFormat24bppRGB, kNot8Or32},
                    RefusedCrop{"ThirtyTwoBitRgb", {0, 0, 1, 1}, Gdiplus::PixelFormat32bppRGB, kNot8Or32},
                    RefusedCrop{"FortyEightBit", {0, 0, 1, 1}, Gdiplus::PixelFormat48bppRGB, kNot8Or32},
                    RefusedCrop{"WidestInt", {0, 0, INT_MAX, 1}, k32, kCreateFailed},
                    RefusedCrop{"TallestInt", {0, INT_MIN, 1, -1}, k8, kCreateFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageCropTest, AResultBeyondTheMemoryCapIsACreationFailure) {
  source.Reset(MakeBitmap(2, 2, Gdiplus::PixelFormat8bppIndexed, {1, 2, 3, 4}));
  // The limit holds to the end of the test. The result would be 20 x 20, 400 pixels against 100,
  // though the rectangle and the 2 x 2 source are both valid.
  const test_support::ScopedEngineLimits limits(test_support::WithMaxPixels(100));
  EXPECT_EQ(SystemMessageOf([&] { Image_cl::Crop(RECT{-10, -10, 10, 10}, source, result); }), kCreateFailed);
  EXPECT_TRUE(result.IsEmpty());
}

}  // namespace
