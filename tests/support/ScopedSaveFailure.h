// The safe save's failure seam, set for the life of one object: a failing
// assertion cannot leave later saves failing.
#pragma once

#include "gdiplus/SafeFile.h"

namespace test_support {

// Every save fails at one step with an errno value, as a failing disk does.
class ScopedSaveFailure {
 public:
  ScopedSaveFailure(Gdiplus::SaveStep step, int errorCode) { Gdiplus::SetSaveFailureForTesting(step, errorCode); }
  ~ScopedSaveFailure() { Gdiplus::ClearSaveFailureForTesting(); }
  ScopedSaveFailure(const ScopedSaveFailure&) = delete;
  ScopedSaveFailure& operator=(const ScopedSaveFailure&) = delete;
};

}  // namespace test_support
