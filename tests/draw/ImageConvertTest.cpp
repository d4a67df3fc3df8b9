// The load-time conversions on bitmaps made through the stand-in.
#include "Draw/Image.h"

#include "draw/DrawTestSupport.h"
#include "gdiplus/GpBitmap.h"
#include "support/LoweredLimits.h"

#include <gtest/gtest.h>

namespace {

using Draw_ns::BitmapHolder_cl;
using Draw_ns::Image_cl;
using draw_test::MakeBitmap;
using draw_test::Palette;
using draw_test::Pixels;
using draw_test::ReadPalette;
using draw_test::ReadPixels;
using draw_test::SystemMessageOf;

// gtest builds a new fixture for each test, so no bitmap carries over from one test to the next.
// The conversions take the holder rather than a bitmap because they replace what it holds.
class ImageConvertTest : public testing::Test {
 protected:
  BitmapHolder_cl holder;
};

TEST_F(ImageConvertTest, FourBitOddWidthTakesTheLastPixelFromAHighHalf) {
  // 5 x 2: three bytes a row, the last byte's low half is padding (0xF).
  const Palette palette = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00FFFFFF};
  // The first row 01 23 4F unpacks to 0, 1, 2, 3, 4 and the second, 43 21 0F, to 4, 3, 2, 1, 0. A
  // padding half taken for a pixel would show up as 15, which is also beyond the five palette
  // entries.
  holder.Reset(MakeBitmap(5, 2, Gdiplus::PixelFormat4bppIndexed, {0x01, 0x23, 0x4F, 0x43, 0x21, 0x0F}, palette));

  Image_cl::To8bppIndexed(holder);

  // Fetched after the conversion, because a reference taken earlier would name the bitmap that was
  // replaced.
  Gdiplus::Bitmap& expanded = *holder.GetBitmap();
  EXPECT_EQ(expanded.GetPixelFormat(), Gdiplus::PixelFormat8bppIndexed);
  EXPECT_EQ(ReadPixels(expanded), (Pixels{0, 1, 2, 3, 4, 4, 3, 2, 1, 0}));
  EXPECT_EQ(ReadPalette(expanded), palette);
}

TEST_F(ImageConvertTest, TwentyFourBitKeepsBlueGreenRedAndBecomesOpaque) {
  // Three pixels make 9 bytes a row, not a multiple of four, so the rows have padding in a locked
  // bitmap and a conversion that ignored the stride would go wrong in the second row. The 18
  // distinct values reveal any swapped channel, pixel or row.
  holder.Reset(
      MakeBitmap(3, 2, Gdiplus::PixelFormat24bppRGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));

  Image_cl::To32bppArgb(holder);

  Gdiplus::Bitmap& converted = *holder.GetBitmap();
  EXPECT_EQ(converted.GetPixelFormat(), Gdiplus::PixelFormat32bppARGB);
  EXPECT_EQ(converted.GetWidth(), 3u);
  EXPECT_EQ(converted.GetHeight(), 2u);
  EXPECT_EQ(ReadPixels(converted),
            (Pixels{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}));
}

// The fourth byte of each pixel is 255 on the way in, so the expected pixels are the same whether
// that byte is copied or set.
TEST_F(ImageConvertTest, ThirtyTwoBitRgbArrivesByteForByte) {
  const Pixels pixels = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255};
  holder.Reset(MakeBitmap(1, 3, Gdiplus::PixelFormat32bppRGB, pixels));
  Image_cl::To32bppArgb(holder);
  EXPECT_EQ(holder.GetBitmap()->GetPixelFormat(), Gdiplus::PixelFormat32bppARGB);
  EXPECT_EQ(ReadPixels(*holder.GetBitmap()), pixels);
}

TEST_F(ImageConvertTest, FortyEightBitKeepsItsSixteenBitSamplesAndBecomesOpaque) {
  // Two pixels of six bytes each; the distinct low and high bytes would reveal a sample that was
  // cut to 8 bits or had its bytes swapped.
  holder.Reset(MakeBitmap(2, 1, Gdiplus::PixelFormat48bppRGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  Image_cl::To64bppArgb(holder);

  Gdiplus::Bitmap& converted = *holder.GetBitmap();
  EXPECT_EQ(converted.GetPixelFormat(), Gdiplus::PixelFormat64bppARGB);
  EXPECT_EQ(converted.GetWidth(), 2u);
  // Each pixel grows from six to eight bytes, and the added pair 255, 255 is the alpha 65535.
  EXPECT_EQ(ReadPixels(converted), (Pixels{1, 2, 3, 4, 5, 6, 255, 255, 7, 8, 9, 10, 11, 12, 255, 255}));
}

TEST_F(ImageConvertTest, EveryConversionKeepsThePropertyItems) {
  // The item with an empty value checks that a zero length survives too, and the comparison of
  // whole vectors also covers the order.
  const std::vector<draw_test::Item> items = {
      {Gdiplus::PropertyTagOrientation, Gdiplus::PropertyTagTypeShort, {6, 0}},
      {Gdiplus::PropertyTagICCProfile, Gdiplus::PropertyTagTypeUndefined, {}},
      {Gdiplus::PropertyTagComments, Gdiplus::PropertyTagTypeUndefined, {1, 2}}};
  for (const Gdiplus::PixelFormat format : {Gdiplus::PixelFormat4bppIndexed, Gdiplus::PixelFormat24bppRGB,
                                            Gdiplus::PixelFormat32bppRGB, Gdiplus::PixelFormat48bppRGB}) {
    // Rounds each row up to whole bytes, then doubles it for two rows: at 4 bits (8 + 7) / 8 = 1,
    // so 2 bytes in all; at 24 bits 6 a row, so 12.
    holder.Reset(MakeBitmap(2, 2, format, Pixels(2 * ((Gdiplus::GetPixelFormatSize(format) * 2 + 7) / 8), 1)));
    draw_test::SetItems(*holder.GetBitmap(), items);
    if (format == Gdiplus::PixelFormat4bppIndexed) {
      Image_cl::To8bppIndexed(holder);
    } else if (format == Gdiplus::PixelFormat48bppRGB) {
      Image_cl::To64bppArgb(holder);
    } else {
      Image_cl::To32bppArgb(holder);
    }
    // Printing the format tells which round of the loop failed.
    EXPECT_EQ(draw_test::ReadItems(*holder.GetBitmap()), items) << format;
  }
}

TEST_F(ImageConvertTest, FailedConversionsKeepTheHeldBitmap) {
  // An 8-bit bitmap can be read neither as 4-bit nor as 32-bit RGB nor as
  // 64-bit ARGB.
  auto* indexed = MakeBitmap(2, 2, Gdiplus::PixelFormat8bppIndexed, {1, 2, 3, 4}).release();
  // The raw pointer stays behind so that the test can later check that the holder still has this
  // very bitmap, not an equal copy.
  holder.Reset(indexed);
  // Each conversion reports the failure with its own text, so the three messages are not
  // interchangeable.
  EXPECT_EQ(SystemMessageOf([&] { Image_cl::To8bppIndexed(holder); }), u"GDI+图像数据锁定失败。");
  EXPECT_EQ(SystemMessageOf([&] { Image_cl::To32bppArgb(holder); }), u"转换图像到32位色格式失败。");
  EXPECT_EQ(SystemMessageOf([&] { Image_cl::To64bppArgb(holder); }), u"图像格式转换失败。");
  EXPECT_EQ(holder.GetBitmap(), indexed);
  EXPECT_EQ(ReadPixels(*indexed), (Pixels{1, 2, 3, 4}));

  // A new bitmap that cannot be created shows as a failed write lock.
  holder.Reset(MakeBitmap(4, 4, Gdiplus::PixelFormat24bppRGB, Pixels(48, 7)));
  auto* source = holder.GetBitmap();
  // The source has 16 pixels and must exist before the limit of 8 applies, so that only the
  // conversion's new bitmap is refused. The limit lasts until the end of the test.
  const test_support::ScopedEngineLimits limits(test_support::WithMaxPixels(8));
  EXPECT_EQ(SystemMessageOf([&] { Image_cl::To32bppArgb(holder); }), u"GDI+图像数据锁定失败。");
  EXPECT_EQ(holder.GetBitmap(), source);

  // A holder without a bitmap gives the same message from all three conversions.
  BitmapHolder_cl empty;
  EXPECT_EQ(SystemMessageOf([&] { Image_cl::To32bppArgb(empty); }), u"没有图像存在。");
  EXPECT_EQ(SystemMessageOf([&] { Image_cl::To8bppIndexed(empty); }), u"没有图像存在。");
  EXPECT_EQ(SystemMessageOf([&] { Image_cl::To64bppArgb(empty); }), u"没有图像存在。");
}

TEST_F(ImageConvertTest, GetSizeReadsWidthAndHeight) {
  // Width and height differ, so a swap of the two would be noticed.
  holder.Reset(MakeBitmap(7, 3, Gdiplus::PixelFormat8bppIndexed, Pixels(21, 0)));
  const Draw_ns::ImageSize_cl size = Image_cl::GetSize(holder);
  EXPECT_EQ(size.width, 7);
  EXPECT_EQ(size.height, 3);
  BitmapHolder_cl empty;
  EXPECT_EQ(SystemMessageOf([&] { Image_cl::GetSize(empty); }), u"没有图像存在。");
}

}  // namespace
