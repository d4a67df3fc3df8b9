// The bitmap holder: the owner of at most one GDI+ bitmap.
#include "Draw/Image.h"

namespace Draw_ns {

BitmapHolder_cl::~BitmapHolder_cl() { DeleteBitmap(); }

Gdiplus::Bitmap* BitmapHolder_cl::GetBitmap() const {
  if (bitmap_ == nullptr) Image_cl::RaiseNoImage();
  return bitmap_;
}

void BitmapHolder_cl::Reset(Gdiplus::Bitmap* bitmap) noexcept {
  laterFrames_.clear();
  if (bitmap == bitmap_) return;
  delete bitmap_;
  bitmap_ = bitmap;
}

void BitmapHolder_cl::ResetFrames(std::vector<std::unique_ptr<Gdiplus::Bitmap>> frames) noexcept {
  Reset(frames.empty() ? nullptr : frames.front().release());
  if (!frames.empty()) frames.erase(frames.begin());
  laterFrames_ = std::move(frames);
}

}  // namespace Draw_ns
