/*
 * Exercises the Bitmap wrapper class: what it answers about size, format and palette, how it keeps
 * a status between calls, and how locks and palettes reach the image behind it. One test runs with
 * no engine started. The rest use a fixture that starts the engine before the body and stops it
 * afterwards, so their bitmaps have to be freed inside the body, which unique_ptr does.
 */
#include "EngineSession.h"

#include "gdiplus/EngineStats.h"
#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Gdiplus;

TEST(BitmapClassWithoutEngine, KeepsNotInitialized) {
  // An engine left running by another test would let the constructor succeed, so that is ruled out
  // first.
  ASSERT_FALSE(GetEngineStats().running);
  const std::unique_ptr<Bitmap> bitmap(new Bitmap(4, 4, PixelFormat32bppARGB));
  EXPECT_EQ(bitmap->GetLastStatus(), GdiplusNotInitialized);
}

class BitmapClass : public gdiplus_test::WithEngine {};

TEST_F(BitmapClass, ANewBitmapAnswersItsSizeAndFormat) {
  const std::unique_ptr<Bitmap> bitmap(new Bitmap(7, 5, PixelFormat8bppIndexed));
  ASSERT_EQ(bitmap->GetLastStatus(), Ok);
  EXPECT_EQ(bitmap->GetWidth(), 7u);
  EXPECT_EQ(bitmap->GetHeight(), 5u);
  EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat8bppIndexed);
  EXPECT_EQ(bitmap->GetPaletteSize(), static_cast<INT>(sizeof(ColorPalette)));
  EXPECT_EQ(bitmap->GetLastStatus(), Ok);
}

TEST_F(BitmapClass, LastStatusIsTheLastCallsAndReadingItResetsIt) {
  const std::unique_ptr<Bitmap> bitmap(new Bitmap(0, 5, PixelFormat32bppARGB));
  // Reading hands back the failure once and leaves Ok in its place, hence two different answers in
  // a row.
  EXPECT_EQ(bitmap->GetLastStatus(), InvalidParameter);
  EXPECT_EQ(bitmap->GetLastStatus(), Ok);
  EXPECT_EQ(bitmap->GetWidth(), 0u);  // no image behind it
  EXPECT_EQ(bitmap->GetLastStatus(), InvalidParameter);
}

TEST_F(BitmapClass, AFileThatIsNotThereLeavesNoImage) {
  const std::unique_ptr<Bitmap> bitmap(new Bitmap(u"/nonexistent/vorlane/picture.bmp"));
  EXPECT_EQ(bitmap->GetLastStatus(), FileNotFound);
  EXPECT_EQ(bitmap->GetHeight(), 0u);
}

TEST_F(BitmapClass, LocksWriteIntoTheBitmap) {
  const std::unique_ptr<Bitmap> bitmap(new Bitmap(2, 2, PixelFormat32bppARGB));
  BitmapData data{};
  ASSERT_EQ(bitmap->LockBits(nullptr, ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
  // Row 1 starts at Stride and pixel 1 four bytes later; alpha is the last of its four bytes, so 4
  // + 3 = 7.
  static_cast<BYTE*>(data.Scan0)[data.Stride + 7] = 0x5A;  // alpha of pixel (1, 1)
  ASSERT_EQ(bitmap->UnlockBits(&data), Ok);

  ASSERT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
  EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), WrongState);
  EXPECT_EQ(static_cast<const BYTE*>(data.Scan0)[data.Stride + 7], 0x5A);
  EXPECT_EQ(bitmap->UnlockBits(&data), Ok);
}

TEST_F(BitmapClass, PalettesPassThroughTheClass) {
  const std::unique_ptr<Bitmap> bitmap(new Bitmap(2, 2, PixelFormat8bppIndexed));
  // ColorPalette declares a single entry, so this repeats its layout with two: 4 + 4 + 2 * 4 = 16
  // bytes.
  struct {
    UINT flags;
    UINT count;
    ARGB entries[2];
  } palette{0, 2, {0xFF112233, 0x00445566}};
  ASSERT_EQ(bitmap->SetPalette(reinterpret_cast<const ColorPalette*>(&palette)), Ok);
  const INT size = bitmap->GetPaletteSize();
  EXPECT_EQ(size, static_cast<INT>(sizeof palette));
  decltype(palette) copy{};
  ASSERT_EQ(bitmap->GetPalette(reinterpret_cast<ColorPalette*>(&copy), size), Ok);
  EXPECT_EQ(copy.count, 2u);
  EXPECT_EQ(copy.entries[1], 0x00445566u);
}

}  // namespace
