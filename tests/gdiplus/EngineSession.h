// Keeps the engine started for the life of a test.
#pragma once

#include "gdiplus/GdiplusFlat.h"

#include <gtest/gtest.h>

namespace gdiplus_test {

class EngineSession {
 public:
  EngineSession() {
    const Gdiplus::GdiplusStartupInput input;
    EXPECT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
  }
  ~EngineSession() { Gdiplus::GdiplusShutdown(token_); }
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

// A test whose engine runs throughout.
class WithEngine : public ::testing::Test {
 private:
  EngineSession session_;
};

}  // namespace gdiplus_test
