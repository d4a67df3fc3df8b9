// The frames of an animation, walked: Crop cuts each frame, Save writes
// them all into one file.
//
// Every frame is cut with the same rectangle of the animation's screen. A
// frame keeps its own rectangle, cut down to the part that lies inside both
// the screen and the crop rectangle, and its place is counted from the
// rectangle's corner again; its palette, transparency, delay and disposal
// stay as they were. So an optimised animation, whose later frames cover
// only what changes, stays optimised, and every frame shows inside the
// rectangle what it showed there before. A frame left with nothing inside
// becomes one transparent pixel that changes nothing, so the animation
// keeps its timing.
#include "Draw/CroppedCopy.h"
#include "Draw/Frames.h"
#include "Draw/Image.h"
#include "Draw/ImageCodes.h"
#include "Draw/Palette.h"
#include "Draw/PixelLock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Draw_ns {

using namespace image_codes;

namespace {

// A rectangle of the screen: left, top inclusive, right, bottom exclusive.
struct Box {
  std::int64_t left;
  std::int64_t top;
  std::int64_t right;
  std::int64_t bottom;

  bool IsEmpty() const { return right <= left || bottom <= top; }
  Box Within(const Box& other) const {
    return Box{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
               std::min(bottom, other.bottom)};
  }
  bool operator==(const Box&) const = default;
};

// Whatever the walk leaves active, the source ends on its first frame again,
// as it came.
class FirstFrameOnExit {
 public:
  explicit FirstFrameOnExit(Gdiplus::Image& image) : image_(image) {}
  ~FirstFrameOnExit() { image_.SelectActiveFrame(&Gdiplus::FrameDimensionTime, 0); }
  FirstFrameOnExit(const FirstFrameOnExit&) = delete;
  FirstFrameOnExit& operator=(const FirstFrameOnExit&) = delete;

 private:
  Gdiplus::Image& image_;
};

// One pixel in the screen's corner, transparent, left in place: it shows
// nothing and covers nothing for the frame's time.
std::unique_ptr<Gdiplus::Bitmap> TransparentPixel(Gdiplus::Bitmap& frame) {
  constexpr RECT kOutsideTheFrame{-1, -1, 0, 0};
  std::unique_ptr<Gdiplus::Bitmap> pixel = CroppedCopy(kOutsideTheFrame, frame);
  if (pixel->GetPixelFormat() == Gdiplus::PixelFormat8bppIndexed) {
    // The pixel holds the first fully transparent index, or 0 when there
    // is none: then entry 0 becomes transparent, for this frame alone.
    PaletteBuffer palette;
    palette.Read(*pixel);
    const BYTE index = palette.FirstTransparentIndex();
    if (palette.Count() == 0 || (palette.Entry(index) >> 24) != 0) {
      palette.SetEntry(index, palette.Entry(index) & 0x00FFFFFFu);
      palette.WriteTo(*pixel);
    }
  }
  SetDisposal(*pixel, Gdiplus::kDisposalLeaveInPlace);
  return pixel;
}

// Viewers show what no frame covers with the screen's background, which is
// transparent only when the first frame has a transparent entry. When the
// rectangle reaches past the screen, the first frame gets one if it has
// none, so that the new border is transparent: an entry no pixel of the
// frame uses, which changes no pixel. When the frame uses all 256 entries
// there is none to give, and the border shows the background colour.
void GiveTransparentEntry(Gdiplus::Bitmap& frame) {
  if (frame.GetPixelFormat() != Gdiplus::PixelFormat8bppIndexed) return;
  PaletteBuffer palette;
  palette.Read(frame);
  for (UINT index = 0; index < palette.Count(); ++index) {
    if ((palette.Entry(index) >> 24) == 0) return;
  }
  const int width = static_cast<int>(frame.GetWidth());
  const int height = static_cast<int>(frame.GetHeight());
  PixelLock pixels;
  if (!pixels.Lock(frame, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat8bppIndexed, width, height)) {
    throw Image_cl::MakeSysError(kLockFailed, __LINE__, {});
  }
  std::array<bool, PaletteBuffer::kMaxEntries> used{};
  for (int y = 0; y < height; ++y) {
    for (const BYTE* pixel = pixels.Row(y); pixel != pixels.Row(y) + width; ++pixel) used[*pixel] = true;
  }
  pixels.Unlock();
  const auto unused = std::find(used.begin(), used.end(), false);
  if (unused == used.end()) return;
  const UINT index = static_cast<UINT>(unused - used.begin());
  palette.SetEntry(index, index < palette.Count() ? palette.Entry(index) & 0x00FFFFFFu : 0);
  palette.WriteTo(frame);
}

// The palette entry of the screen's background colour in the first frame:
// the first opaque entry of that colour, or one to add after the last.
struct BackgroundEntry {
  BYTE index;
  Gdiplus::ARGB colour;
  bool added;
};

// None when the frame has a transparent entry (viewers then start on
// transparency already), when the file names no background colour, or
// when all 256 entries are taken.
std::optional<BackgroundEntry> BackgroundEntryOf(Gdiplus::Bitmap& frame) {
  if (frame.GetPixelFormat() != Gdiplus::PixelFormat8bppIndexed) return std::nullopt;
  const std::optional<Gdiplus::ARGB> colour = BackgroundColourOf(frame);
  if (!colour) return std::nullopt;
  PaletteBuffer palette;
  palette.Read(frame);
  std::optional<BackgroundEntry> found;
  for (UINT index = palette.Count(); index-- > 0;) {
    if ((palette.Entry(index) >> 24) == 0) return std::nullopt;
    if (palette.Entry(index) == *colour) found = BackgroundEntry{static_cast<BYTE>(index), *colour, false};
  }
  if (!found && palette.Count() < PaletteBuffer::kMaxEntries) {
    found = BackgroundEntry{static_cast<BYTE>(palette.Count()), *colour, true};
  }
  return found;
}

// Viewers start an animation on its background colour, unless its first
// frame has a transparent entry: then on transparency. When the trim gives
// the first frame a transparent entry it lacked (for the border of a
// widened screen, or as the pixel a frame cut away becomes), the parts of
// the old screen inside the rectangle that the first frame does not cover
// would turn from the background colour to transparent. So the first
// frame then covers all of the old screen inside the rectangle itself,
// painted with the background colour where it had no pixels.
std::unique_ptr<Gdiplus::Bitmap> CropFrame(const RECT& rect, Gdiplus::Bitmap& frame, const FramePlacement& screen,
                                           bool first) {
  const FramePlacement placement =
      PlacementOf(frame).value_or(FramePlacement{0, 0, screen.screenWidth, screen.screenHeight});
  const Box screenBox{0, 0, screen.screenWidth, screen.screenHeight};
  const Box cut{rect.left, rect.top, rect.right, rect.bottom};
  const Box frameBox{placement.left, placement.top, std::int64_t{placement.left} + frame.GetWidth(),
                     std::int64_t{placement.top} + frame.GetHeight()};
  const bool widens = cut.left < 0 || cut.top < 0 || cut.right > screenBox.right || cut.bottom > screenBox.bottom;
  Box shown = frameBox.Within(screenBox).Within(cut);
  std::optional<BackgroundEntry> background;
  if (first && (widens || shown.IsEmpty())) {
    const Box screenShown = screenBox.Within(cut);
    if (!screenShown.IsEmpty() && !(shown == screenShown) && (background = BackgroundEntryOf(frame))) {
      shown = screenShown;
    }
  }

  FramePlacement moved{0, 0, static_cast<int>(cut.right - cut.left), static_cast<int>(cut.bottom - cut.top)};
  std::unique_ptr<Gdiplus::Bitmap> cropped;
  if (shown.IsEmpty()) {
    cropped = TransparentPixel(frame);
  } else {
    // Inside the screen, so every coordinate fits an int.
    const RECT inFrame{static_cast<LONG>(shown.left - placement.left), static_cast<LONG>(shown.top - placement.top),
                       static_cast<LONG>(shown.right - placement.left),
                       static_cast<LONG>(shown.bottom - placement.top)};
    cropped = CroppedCopy(inFrame, frame, background ? std::optional<BYTE>(background->index) : std::optional<BYTE>());
    moved.left = static_cast<int>(shown.left - cut.left);
    moved.top = static_cast<int>(shown.top - cut.top);
  }
  if (background && background->added) {
    PaletteBuffer palette;
    palette.Read(*cropped);
    palette.SetEntry(background->index, background->colour);
    palette.WriteTo(*cropped);
  }
  if (first && widens) GiveTransparentEntry(*cropped);
  SetPlacement(*cropped, moved);
  return cropped;
}

// An encoder parameter list of one EncoderSaveFlag value.
class SaveFlag {
 public:
  explicit SaveFlag(Gdiplus::EncoderValue value) : value_(value) {
    parameters_.Count = 1;
    parameters_.Parameter[0] =
        Gdiplus::EncoderParameter{Gdiplus::EncoderSaveFlag, 1, Gdiplus::EncoderParameterValueTypeLong, &value_};
  }
  SaveFlag(const SaveFlag&) = delete;
  SaveFlag& operator=(const SaveFlag&) = delete;

  const Gdiplus::EncoderParameters* Get() const { return &parameters_; }

 private:
  ULONG value_;
  Gdiplus::EncoderParameters parameters_{};
};

}  // namespace

void Image_cl::CropFrames(const RECT& rect, Gdiplus::Bitmap& source, UINT frameCount, BitmapHolder_cl& result) {
  const FirstFrameOnExit restore(source);
  SelectFrameInTime(source, 0);
  const FramePlacement screen = PlacementOf(source).value_or(
      FramePlacement{0, 0, static_cast<int>(source.GetWidth()), static_cast<int>(source.GetHeight())});
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> frames;
  frames.reserve(frameCount);
  for (UINT index = 0; index < frameCount; ++index) {
    SelectFrameInTime(source, index);
    frames.push_back(CropFrame(rect, source, screen, index == 0));
  }
  result.ResetFrames(std::move(frames));
}

void Image_cl::SaveFrames(const Base_ns::String_cl& path, const CLSID& encoder, const BitmapHolder_cl& holder) {
  Gdiplus::Bitmap& first = *holder.GetBitmap();
  if (first.Save(path.GetString(), &encoder, SaveFlag(Gdiplus::EncoderValueMultiFrame).Get()) != Gdiplus::Ok) {
    throw MakeUserError(kSaveFailed, __LINE__, path);
  }
  const SaveFlag nextFrame(Gdiplus::EncoderValueFrameDimensionTime);
  for (const std::unique_ptr<Gdiplus::Bitmap>& frame : holder.GetLaterFrames()) {
    if (first.SaveAdd(frame.get(), nextFrame.Get()) != Gdiplus::Ok) throw MakeUserError(kSaveFailed, __LINE__, path);
  }
  // The flush writes the file, and says why it could not.
  std::u16string reason;
  if (first.SaveAdd(SaveFlag(Gdiplus::EncoderValueFlush).Get(), reason) != Gdiplus::Ok) {
    throw MakeUserError(kSaveFailed, __LINE__, path, Base_ns::String_cl(reason));
  }
}

}  // namespace Draw_ns
