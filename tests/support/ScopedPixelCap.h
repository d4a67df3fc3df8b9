// The imaging engine's pixel cap, lowered for the life of one object: a
// failing assertion cannot leave it lowered for the next case.
#pragma once

#include "gdiplus/GpBitmap.h"

#include <cstdint>

namespace test_support {

// The engine refuses images of more pixels than this.
class ScopedPixelCap {
 public:
  explicit ScopedPixelCap(std::int64_t pixels) { Set(pixels); }
  ~ScopedPixelCap() { Gdiplus::SetMaxImagePixelsForTesting(0); }
  ScopedPixelCap(const ScopedPixelCap&) = delete;
  ScopedPixelCap& operator=(const ScopedPixelCap&) = delete;

  void Set(std::int64_t pixels) { Gdiplus::SetMaxImagePixelsForTesting(pixels); }
};

}  // namespace test_support
