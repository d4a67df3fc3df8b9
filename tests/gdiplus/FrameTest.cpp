// The frames of an image: a GIF's frames in time, selected one at a time,
// each the bitmap of its own rectangle; and saves of several frames, which
// write their file only when flushed.
#include "EngineSession.h"

#include "gdiplus/Gdiplus.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace Gdiplus;
namespace fs = std::filesystem;
using test_support::Wide;

// The two encoders play opposite parts: the GIF one accepts a save of several frames, while the
// PNG one is asked for the same and must answer NotImplemented.
constexpr CLSID kGifEncoder{0x557CF402, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr CLSID kPngEncoder{0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// gifsicle -O2 of four frames on a 48 x 32 screen: a full first frame,
// then 10x8 at 2,2, 8x7 at 38,24 and 11x11 at 19,9.
const fs::path kOptimised = fs::path(VORLANE_GIF_FIXTURES) / "optimised.gif";

// What the tests compare of a frame: its own size and the values of its frame placement property.
// The defaulted comparison covers the vector too, so a frame without the property (an empty
// vector) is unequal to one placed at 0,0.
struct Rectangle {
  UINT width;
  UINT height;
  std::vector<std::uint32_t> placement;
  bool operator==(const Rectangle&) const = default;
};

// Describes whichever frame is active at the call, so a caller selects first. An image without the
// property yields an empty placement rather than a failure.
Rectangle RectangleOf(Image& image) {
  Rectangle rectangle{image.GetWidth(), image.GetHeight(), {}};
  const UINT size = image.GetPropertyItemSize(PropertyTagFramePlacement);
  // Records rather than bytes, so that the storage is aligned for a PropertyItem. The added one
  // rounds the division up and keeps buffer[0] valid: a size of 40 with 24-byte records gives 40 /
  // 24 + 1 = 2 records.
  std::vector<PropertyItem> buffer(size / sizeof(PropertyItem) + 1);
  if (size != 0 && image.GetPropertyItem(PropertyTagFramePlacement, size, buffer.data()) == Ok) {
    // The length counts bytes and each value takes four, so the 16 bytes of a placement become x,
    // y, screen width and screen height.
    rectangle.placement.resize(buffer[0].length / 4);
    std::memcpy(rectangle.placement.data(), buffer[0].value, buffer[0].length);
  }
  return rectangle;
}

// Selects each frame in turn and leaves the last one active, so a test that needs another frame
// has to select it again afterwards.
std::vector<Rectangle> RectanglesOf(Image& image) {
  std::vector<Rectangle> rectangles;
  for (UINT k = 0; k < image.GetFrameCount(&FrameDimensionTime); ++k) {
    EXPECT_EQ(image.SelectActiveFrame(&FrameDimensionTime, k), Ok);
    rectangles.push_back(RectangleOf(image));
  }
  return rectangles;
}

// The last two numbers of a placement are the screen's size, not the frame's, which is why 48, 32
// recurs even where the frame itself is 10 x 8.
const std::vector<Rectangle> kOptimisedFrames{
    {48, 32, {0, 0, 48, 32}}, {10, 8, {2, 2, 48, 32}}, {8, 7, {38, 24, 48, 32}}, {11, 11, {19, 9, 48, 32}}};

// A parameter list of one save flag.
struct SaveFlag {
  // The parameter stores the address of this object's own value, so the object must live through
  // the call that reads it. A temporary, as in SaveFlag(flag).Get() inside an argument list, lasts
  // until the full expression ends, which is long enough.
  explicit SaveFlag(ULONG flag) : value(flag) {
    parameters.Count = 1;
    parameters.Parameter[0] = EncoderParameter{EncoderSaveFlag, 1, EncoderParameterValueTypeLong, &value};
  }
  // A copied list would still point at the value of the object it was copied from, and would
  // dangle once that one is gone.
  SaveFlag(const SaveFlag&) = delete;
  SaveFlag& operator=(const SaveFlag&) = delete;
  const EncoderParameters* Get() const { return &parameters; }

  ULONG value;
  EncoderParameters parameters{};
};

class Frames : public gdiplus_test::WithEngine {
 protected:
  // The check is an EXPECT because a fatal assertion cannot be used in a function that returns a
  // value. A bitmap that failed to load is therefore still returned, and the test goes on with it.
  std::unique_ptr<Bitmap> Decode(const fs::path& path) {
    std::unique_ptr<Bitmap> bitmap(new Bitmap(Wide(path).c_str()));
    EXPECT_EQ(bitmap->GetLastStatus(), Ok);
    return bitmap;
  }

  test_support::TempDir dir_;
};

TEST_F(Frames, AGifHasItsFramesInTimeAndEveryOtherImageOnePage) {
  const std::unique_ptr<Bitmap> animation = Decode(kOptimised);
  const std::unique_ptr<Bitmap> created(new Bitmap(3, 2));
  // The same four checks run on both kinds of image: the GIF must list time with 4 frames, and the
  // bitmap made in memory must list page with 1.
  for (const auto& [image, dimension, count] :
       {std::tuple{animation.get(), FrameDimensionTime, 4u}, std::tuple{created.get(), FrameDimensionPage, 1u}}) {
    EXPECT_EQ(image->GetFrameDimensionsCount(), 1u);
    GUID listed{};
    EXPECT_EQ(image->GetFrameDimensionsList(&listed, 1), Ok);
    EXPECT_TRUE(listed == dimension);
    EXPECT_EQ(image->GetFrameCount(&dimension), count);
  }
  // The count is returned directly, so a dimension the image lacks shows as 0, and only the status
  // read next tells that the call failed.
  EXPECT_EQ(animation->GetFrameCount(&FrameDimensionPage), 0u);
  EXPECT_EQ(animation->GetLastStatus(), InvalidParameter);
  EXPECT_EQ(created->SelectActiveFrame(&FrameDimensionTime, 0), InvalidParameter);
  // The list must be asked for with the count the image reports. Asking for two when there is one
  // is refused rather than partly filled.
  GUID two[2];
  EXPECT_EQ(animation->GetFrameDimensionsList(two, 2), InvalidParameter);
}

TEST_F(Frames, TheActiveFrameIsTheOneEveryCallSees) {
  const std::unique_ptr<Bitmap> animation = Decode(kOptimised);
  EXPECT_EQ(RectanglesOf(*animation), kOptimisedFrames);
  // Indexes run from 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(animation->SelectActiveFrame(&FrameDimensionTime, 4), InvalidParameter);

  // A locked frame stays the active one.
  ASSERT_EQ(animation->SelectActiveFrame(&FrameDimensionTime, 2), Ok);
  BitmapData data{};
  // A null rectangle locks the whole active frame. Frame 2 is 8 pixels wide, so a width of 48 here
  // would mean that the first frame or the screen was locked.
  ASSERT_EQ(animation->LockBits(nullptr, ImageLockModeRead, PixelFormat8bppIndexed, &data), Ok);
  EXPECT_EQ(data.Width, 8u);
  // Changing the frame under a lock is refused. The check after the unlock shows that the refused
  // call did not move the selection either.
  EXPECT_EQ(animation->SelectActiveFrame(&FrameDimensionTime, 0), WrongState);
  ASSERT_EQ(animation->UnlockBits(&data), Ok);
  EXPECT_EQ(RectangleOf(*animation), kOptimisedFrames[2]);
}

TEST_F(Frames, SeveralFramesSaveIntoOneFileAtTheFlush) {
  const std::unique_ptr<Bitmap> animation = Decode(kOptimised);
  const fs::path path = dir_ / "saved.gif";
  const std::u16string wide = Wide(path);
  // This call starts the save with the frame active at that moment, the first of a freshly decoded
  // GIF. That is why the loop below adds frames from 1 onwards.
  ASSERT_EQ(animation->Save(wide.c_str(), &kGifEncoder, SaveFlag(EncoderValueMultiFrame).Get()), Ok);
  // Each frame to add is an image's active frame, here the animation's own.
  SaveFlag next(EncoderValueFrameDimensionTime);
  for (UINT k = 1; k < 4; ++k) {
    ASSERT_EQ(animation->SelectActiveFrame(&FrameDimensionTime, k), Ok);
    ASSERT_EQ(animation->SaveAdd(animation.get(), next.Get()), Ok);
    EXPECT_FALSE(fs::exists(path));
  }
  // The overload without an image adds no frame: it ends the save and writes the file.
  ASSERT_EQ(animation->SaveAdd(SaveFlag(EncoderValueFlush).Get()), Ok);
  const std::unique_ptr<Bitmap> saved = Decode(path);
  EXPECT_EQ(RectanglesOf(*saved), kOptimisedFrames);
  // The save is over.
  EXPECT_EQ(animation->SaveAdd(SaveFlag(EncoderValueFlush).Get()), WrongState);
}

TEST_F(Frames, AnUnfinishedOrRefusedSaveOfFramesWritesNothing) {
  const fs::path path = dir_ / "kept.gif";
  test_support::WriteFileText(path, "original");
  const std::u16string wide = Wide(path);
  SaveFlag start(EncoderValueMultiFrame);
  SaveFlag next(EncoderValueFrameDimensionTime);
  SaveFlag flush(EncoderValueFlush);
  {
    // With no save begun, neither adding a frame nor flushing is allowed. The refused Save calls
    // after that must not begin one or touch the file.
    const std::unique_ptr<Bitmap> animation = Decode(kOptimised);
    EXPECT_EQ(animation->SaveAdd(animation.get(), next.Get()), WrongState);
    EXPECT_EQ(animation->SaveAdd(flush.Get()), WrongState);
    EXPECT_EQ(animation->Save(wide.c_str(), &kPngEncoder, start.Get()), NotImplemented);
    EXPECT_EQ(animation->Save(wide.c_str(), &kGifEncoder, flush.Get()), InvalidParameter);
    SaveFlag wrongType(EncoderValueMultiFrame);
    // The flag's value is still right here; only the declared type is not
    // EncoderParameterValueTypeLong, and that alone refuses the save.
    wrongType.parameters.Parameter[0].Type = 1;
    EXPECT_EQ(animation->Save(wide.c_str(), &kGifEncoder, wrongType.Get()), InvalidParameter);

    ASSERT_EQ(animation->Save(wide.c_str(), &kGifEncoder, start.Get()), Ok);
    // A flush is given to the overload without an image. Passed together with one it is an invalid
    // parameter, and the closing brace then destroys the bitmap with its save still open.
    EXPECT_EQ(animation->SaveAdd(animation.get(), flush.Get()), InvalidParameter);
    // Disposed of before its flush.
  }
  {
    // A frame refused (here one that is locked) ends the save: a flush
    // after it writes nothing rather than the animation without it.
    const std::unique_ptr<Bitmap> animation = Decode(kOptimised);
    const std::unique_ptr<Bitmap> frame = Decode(kOptimised);
    ASSERT_EQ(animation->Save(wide.c_str(), &kGifEncoder, start.Get()), Ok);
    BitmapData data{};
    const Rect whole(0, 0, static_cast<INT>(frame->GetWidth()), static_cast<INT>(frame->GetHeight()));
    ASSERT_EQ(frame->LockBits(&whole, ImageLockModeRead, PixelFormat8bppIndexed, &data), Ok);
    // The image being added is the locked one; the animation that owns the save is not locked.
    EXPECT_EQ(animation->SaveAdd(frame.get(), next.Get()), WrongState);
    EXPECT_EQ(frame->UnlockBits(&data), Ok);
    // The frame is unlocked by now, so this WrongState can no longer come from the lock: it shows
    // that the earlier refusal ended the save.
    EXPECT_EQ(animation->SaveAdd(frame.get(), next.Get()), WrongState);
    EXPECT_EQ(animation->SaveAdd(flush.Get()), WrongState);
  }
  // Both bitmaps that began a save are destroyed by this point, so a write made on disposal would
  // show here as well.
  EXPECT_EQ(test_support::ReadFileBytes(path), (std::vector<unsigned char>{'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'}));
}

}  // namespace
