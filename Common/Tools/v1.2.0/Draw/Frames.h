// The frames of an animation as the imaging module sees them: a bitmap
// decoded from an animation has its frames in time, each a bitmap of its
// own rectangle that its placement puts on the animation's screen.
#pragma once

#include "gdiplus/Gdiplus.h"
#include "gdiplus/PropertyRecords.h"

#include <optional>

namespace Draw_ns {

// How many frames the bitmap has in time; 1 for a still image, or an image
// of pages.
UINT FramesInTime(Gdiplus::Image& image);

// Makes frame index the active one; raises system error 20 when GDI+
// refuses.
void SelectFrameInTime(Gdiplus::Image& image, UINT index);

// Where a frame lies on its animation's screen, and the screen's size, in
// the coordinates the crop counts in.
struct FramePlacement {
  int left;
  int top;
  int screenWidth;
  int screenHeight;
};

// The image's placement; none for a still image, whose bitmap is its
// screen, and for a placement beyond the range of an int.
std::optional<FramePlacement> PlacementOf(Gdiplus::Image& image);
void SetPlacement(Gdiplus::Image& image, const FramePlacement& placement);

// The colour of the animation's screen where no frame covers it: the
// entry of its global palette at its background index, opaque. None for an
// image without a global palette, or an index beyond it.
std::optional<Gdiplus::ARGB> BackgroundColourOf(Gdiplus::Image& image);

// Sets what becomes of the frame's rectangle before the next frame
// (Gdiplus::kDisposalLeaveInPlace, say).
void SetDisposal(Gdiplus::Image& image, BYTE disposal);

}  // namespace Draw_ns
