// Crop and Save on an animation: the result holds one bitmap a frame, the
// source is left on its first frame as it came, and a format that holds
// one frame is refused rather than given the first frame alone.
#include "Draw/Image.h"

#include "draw/DrawTestSupport.h"
#include "support/ScopedSaveFailure.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

using Draw_ns::BitmapHolder_cl;
using Draw_ns::Image_cl;
using draw_test::PathText;
using draw_test::RaisedBy;
namespace fs = std::filesystem;

// gifsicle -O2 of four frames on a 48 x 32 screen: a full first frame,
// then 10x8 at 2,2, 8x7 at 38,24 and 11x11 at 19,9.
const fs::path kOptimised = fs::path(VORLANE_GIF_FIXTURES) / "optimised.gif";

class ImageFramesTest : public testing::Test {
 protected:
  void SetUp() override { Image_cl::Load(source_, PathText(kOptimised)); }

  BitmapHolder_cl source_;
  BitmapHolder_cl result_;
  test_support::TempDir temp_;
};

TEST_F(ImageFramesTest, TheResultHoldsABitmapAFrameAndTheSourceIsAsItCame) {
  Image_cl::Crop(RECT{5, 4, 38, 30}, source_, result_);
  ASSERT_EQ(result_.GetLaterFrames().size(), 3u);
  const Draw_ns::ImageSize_cl picture = Image_cl::GetPictureSize(result_);
  EXPECT_EQ(picture.width, 33);
  EXPECT_EQ(picture.height, 26);
  // The first frame covers the new screen; the others keep their own size.
  EXPECT_EQ(Image_cl::GetSize(result_).width, 33);
  EXPECT_EQ(result_.GetLaterFrames()[0]->GetWidth(), 7u);
  EXPECT_EQ(result_.GetLaterFrames()[1]->GetWidth(), 1u);  // 38,24 lies outside
  EXPECT_EQ(result_.GetLaterFrames()[2]->GetWidth(), 11u);

  EXPECT_EQ(Image_cl::GetSize(source_).width, 48);
  EXPECT_EQ(Image_cl::GetPictureSize(source_).height, 32);
  BitmapHolder_cl again;
  Image_cl::Crop(RECT{5, 4, 38, 30}, source_, again);
  EXPECT_EQ(again.GetLaterFrames().size(), 3u);

  result_.Reset(nullptr);
  EXPECT_TRUE(result_.GetLaterFrames().empty());
}

TEST_F(ImageFramesTest, AnAnimationSavedUnderTheNameOfAFormatOfOneFrameIsRefused) {
  Image_cl::Crop(RECT{0, 0, 20, 20}, source_, result_);
  const fs::path path = temp_ / "animation.png";
  test_support::WriteFileText(path, "kept");
  const draw_test::Raised raised = RaisedBy([&] { Image_cl::Save(PathText(path), result_); });
  EXPECT_EQ(raised.isSystemError, 0);
  EXPECT_EQ(raised.message, u"Fail to save file.");
  EXPECT_EQ(test_support::ReadFileBytes(path), (std::vector<unsigned char>{'k', 'e', 'p', 't'}));
}

// The frames are written at the flush, and a write the system refuses
// there names its reason.
TEST_F(ImageFramesTest, AnAnimationThatCannotBeWrittenCarriesTheSystemsReason) {
  Image_cl::Crop(RECT{0, 0, 20, 20}, source_, result_);
  const fs::path path = temp_ / "animation.gif";
  test_support::WriteFileText(path, "kept");
  const test_support::ScopedSaveFailure flushFails(Gdiplus::SaveStep::Flush, EIO);
  const draw_test::Raised raised = RaisedBy([&] { Image_cl::Save(PathText(path), result_); });
  EXPECT_EQ(raised.isSystemError, 0);
  EXPECT_EQ(raised.message, u"Fail to save file.");
  EXPECT_EQ(raised.reason, u"Input/output error");
  EXPECT_EQ(test_support::ReadFileBytes(path), (std::vector<unsigned char>{'k', 'e', 'p', 't'}));
}

}  // namespace
