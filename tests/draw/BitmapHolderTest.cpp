/*
 * Checks how long the GDI+ engine runs and who owns a bitmap. GdiplusRef_cl objects share one
 * count: the first starts the engine and the last shuts it down. Each BitmapHolder_cl takes such a
 * reference for its own life, so the bitmaps here are made only while a holder exists.
 */
#include "Draw/Image.h"

#include "draw/DrawTestSupport.h"
#include "gdiplus/EngineStats.h"

#include <gtest/gtest.h>

namespace {

using Draw_ns::BitmapHolder_cl;
using Draw_ns::GdiplusRef_cl;

TEST(GdiplusRefTest, TheFirstReferenceStartsAndTheLastShutsDown) {
  const Gdiplus::EngineStats before = Gdiplus::GetEngineStats();
  // A reference left over from elsewhere would make the differences below meaningless, so the test
  // stops here.
  ASSERT_FALSE(before.running);
  {
    GdiplusRef_cl first;
    {
      GdiplusRef_cl second;
      EXPECT_EQ(GdiplusRef_cl::GetRefCount(), 2);
    }
    EXPECT_TRUE(Gdiplus::GetEngineStats().running);
  }
  // The nested second reference added neither a startup nor a shutdown, so each difference is 1.
  Gdiplus::EngineStats after = Gdiplus::GetEngineStats();
  EXPECT_EQ(after.startups - before.startups, 1);
  EXPECT_EQ(after.shutdowns - before.shutdowns, 1);
  EXPECT_FALSE(after.running);
  EXPECT_EQ(GdiplusRef_cl::GetRefCount(), 0);

  {
    // After a full shutdown a new first reference must start the engine again, which brings both
    // differences to 2.
    GdiplusRef_cl later;
    EXPECT_TRUE(Gdiplus::GetEngineStats().running);
  }
  after = Gdiplus::GetEngineStats();
  EXPECT_EQ(after.startups - before.startups, 2);
  EXPECT_EQ(after.shutdowns - before.shutdowns, 2);
}

TEST(BitmapHolderTest, HoldsAReferenceForItsWholeLife) {
  {
    BitmapHolder_cl source;
    BitmapHolder_cl result;
    EXPECT_EQ(GdiplusRef_cl::GetRefCount(), 2);
    EXPECT_TRUE(Gdiplus::GetEngineStats().running);
  }
  EXPECT_EQ(GdiplusRef_cl::GetRefCount(), 0);
  EXPECT_FALSE(Gdiplus::GetEngineStats().running);
}

TEST(BitmapHolderTest, AnEmptyHolderRaisesNoImage) {
  const BitmapHolder_cl holder;
  EXPECT_TRUE(holder.IsEmpty());
  // PeekBitmap answers null for an empty holder, where GetBitmap raises.
  EXPECT_EQ(holder.PeekBitmap(), nullptr);
  try {
    holder.GetBitmap();
    FAIL() << "nothing was raised";
  } catch (const Base_ns::Error_cl& error) {
    EXPECT_EQ(error.IsSystemError(), 1);
    EXPECT_EQ(error.GetMessage(), u"没有图像存在。");
  }
}

// The bitmap outlives no holder: the sanitizer build reports a leaked or
// twice-deleted bitmap.
TEST(BitmapHolderTest, ResetDeletesTheBitmapHeldBefore) {
  BitmapHolder_cl holder;
  holder.Reset(new Gdiplus::Bitmap(2, 2, Gdiplus::PixelFormat32bppARGB));
  auto* second = new Gdiplus::Bitmap(3, 1, Gdiplus::PixelFormat8bppIndexed);
  holder.Reset(second);
  holder.Reset(second);  // the same bitmap again is kept, not deleted
  EXPECT_EQ(holder.GetBitmap(), second);
  // Reads through the pointer, which would touch freed memory if the repeated Reset had deleted
  // the bitmap.
  EXPECT_EQ(holder.GetBitmap()->GetWidth(), 3u);
  holder.DeleteBitmap();
  EXPECT_TRUE(holder.IsEmpty());
  holder.Reset(std::make_unique<Gdiplus::Bitmap>(1, 1, Gdiplus::PixelFormat32bppARGB));
  EXPECT_FALSE(holder.IsEmpty());
}

}  // namespace
