// Limits lower than the engine's defaults, for tests of what they refuse:
// as a value for a decoder called directly, and as an engine start-up that
// keeps to them while it lives, so that a failing assertion cannot leave
// them lowered for the next case.
#pragma once

#include "gdiplus/EngineLimits.h"
#include "gdiplus/GdiplusFlat.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace test_support {

// The default limits but for the most pixels of one bitmap.
inline Gdiplus::EngineLimits WithMaxPixels(std::int64_t pixels) {
  Gdiplus::EngineLimits limits;
  limits.maxPixels = pixels;
  return limits;
}

// A start-up of the engine with limits: the running engine keeps to them
// until the object ends (and with it the start-up). The latest start-up
// still alive wins, so a plain start-up made while this one lives (an
// image module's reference starting the engine, say) brings the defaults
// back: make this one inside a running engine, after the others.
class ScopedEngineLimits {
 public:
  explicit ScopedEngineLimits(const Gdiplus::EngineLimits& limits) {
    const Gdiplus::GdiplusStartupInput input;
    EXPECT_EQ(Gdiplus::GdiplusStartupWithLimits(&token_, &input, nullptr, limits), Gdiplus::Ok);
  }
  ~ScopedEngineLimits() { Gdiplus::GdiplusShutdown(token_); }
  ScopedEngineLimits(const ScopedEngineLimits&) = delete;
  ScopedEngineLimits& operator=(const ScopedEngineLimits&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace test_support
