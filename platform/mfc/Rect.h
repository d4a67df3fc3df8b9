// CRect: a RECT that knows its width and height.
#pragma once

#include "win32/WinTypes.h"

class CRect : public RECT {
 public:
  CRect() noexcept : RECT{0, 0, 0, 0} {}
  CRect(LONG l, LONG t, LONG r, LONG b) noexcept : RECT{l, t, r, b} {}

  int Width() const noexcept { return right - left; }
  int Height() const noexcept { return bottom - top; }

  operator RECT*() noexcept { return this; }              // NOLINT(google-explicit-constructor)
  operator const RECT*() const noexcept { return this; }  // NOLINT(google-explicit-constructor)
};
