// The bitmap holder: the owner of at most one GDI+ bitmap.
#include "Draw/Image.h"

namespace Draw_ns {

BitmapHolder_cl::~BitmapHolder_cl() { DeleteBitmap(); }

Gdiplus::Bitmap* BitmapHolder_cl::GetBitmap() const {
  if (bitmap_ == nullptr) Image_cl::RaiseNoImage();
  return bitmap_;
}

void BitmapHolder_cl::Reset(Gdiplus::Bitmap* bitmap) noexcept {
  if (bitmap == bitmap_) return;
  delete bitmap_;
  bitmap_ = bitmap;
}

}  // namespace Draw_ns
