// A whole-image pixel lock that is released when it goes out of scope.
#pragma once

#include "gdiplus/Gdiplus.h"

#include <cstddef>

namespace Draw_ns {

class PixelLock {
 public:
  PixelLock() = default;
  ~PixelLock() { Unlock(); }
  PixelLock(const PixelLock&) = delete;
  PixelLock& operator=(const PixelLock&) = delete;

  // Locks the whole bitmap in format. Fails when GDI+ refuses, and when
  // the record it gives does not cover width x height pixels of format:
  // nothing is ever read or written outside the locked memory.
  bool Lock(Gdiplus::Bitmap& bitmap, Gdiplus::ImageLockMode mode, Gdiplus::PixelFormat format, int width, int height);
  // Ends the lock, if any; pixels written under a write lock are then in
  // the bitmap.
  void Unlock() noexcept;

  int Stride() const noexcept { return data_.Stride; }
  BYTE* Scan0() const noexcept { return static_cast<BYTE*>(data_.Scan0); }
  // Row y, found at Scan0 plus y strides (the stride may be negative).
  BYTE* Row(int y) const noexcept { return Scan0() + static_cast<std::ptrdiff_t>(y) * data_.Stride; }

 private:
  Gdiplus::Bitmap* bitmap_ = nullptr;
  Gdiplus::BitmapData data_{};
};

}  // namespace Draw_ns
