/*
 * Holds a GDI+ pixel lock only when the record returned matches what was asked for. Lock ends an
 * earlier lock, stores the bitmap and its record, then checks the record; Unlock gives it back and
 * clears both. A non-null bitmap_ means a lock is held.
 */
#include "Draw/PixelLock.h"

#include <cstdint>
#include <cstdlib>

namespace Draw_ns {

namespace {

std::int64_t RowBytes(int width, Gdiplus::PixelFormat format) {
  // Bits round up to whole bytes: 10 pixels of 1 bit need (10 + 7) / 8 = 2.
  return (static_cast<std::int64_t>(width) * Gdiplus::GetPixelFormatSize(format) + 7) / 8;
}

bool Covers(const Gdiplus::BitmapData& data, Gdiplus::PixelFormat format, int width, int height) {
  return data.Scan0 != nullptr && data.PixelFormat == format && static_cast<std::int64_t>(data.Width) == width &&
         static_cast<std::int64_t>(data.Height) == height &&
         std::llabs(static_cast<long long>(data.Stride)) >= RowBytes(width, format);
}

}  // namespace

bool PixelLock::Lock(Gdiplus::Bitmap& bitmap, Gdiplus::ImageLockMode mode, Gdiplus::PixelFormat format, int width,
                     int height) {
  Unlock();
  Gdiplus::BitmapData data{};
  if (bitmap.LockBits(nullptr, mode, format, &data) != Gdiplus::Ok) return false;
  // Stored before the check, so that Unlock can release a record that is refused.
  bitmap_ = &bitmap;
  data_ = data;
  if (!Covers(data_, format, width, height)) {
    Unlock();
    return false;
  }
  return true;
}

void PixelLock::Unlock() noexcept {
  if (bitmap_ == nullptr) return;
  bitmap_->UnlockBits(&data_);  // status ignored: nothing can be done about it
  bitmap_ = nullptr;
  data_ = Gdiplus::BitmapData{};
}

}  // namespace Draw_ns
