// The safe save's seams, set for the life of one object: a failing
// assertion cannot leave later saves failing or hooked.
#pragma once

#include "gdiplus/SafeFile.h"

#include <functional>
#include <utility>

namespace test_support {

// Every save fails at one step with an errno value, as a failing disk does.
class ScopedSaveFailure {
 public:
  ScopedSaveFailure(Gdiplus::SaveStep step, int errorCode) : step_(step) {
    Gdiplus::SetSaveFailureForTesting(step, errorCode);
  }
  ~ScopedSaveFailure() { Gdiplus::SetSaveFailureForTesting(step_, 0); }
  ScopedSaveFailure(const ScopedSaveFailure&) = delete;
  ScopedSaveFailure& operator=(const ScopedSaveFailure&) = delete;

 private:
  Gdiplus::SaveStep step_;
};

// Runs action as every save reaches step, before the step's work: the
// moments between the save's own calls that no other process can hit on
// purpose.
class ScopedSaveStepHook {
 public:
  ScopedSaveStepHook(Gdiplus::SaveStep step, std::function<void()> action) {
    Gdiplus::SetSaveStepHookForTesting([step, action = std::move(action)](Gdiplus::SaveStep reached) {
      if (reached == step) action();
    });
  }
  ~ScopedSaveStepHook() { Gdiplus::SetSaveStepHookForTesting({}); }
  ScopedSaveStepHook(const ScopedSaveStepHook&) = delete;
  ScopedSaveStepHook& operator=(const ScopedSaveStepHook&) = delete;
};

}  // namespace test_support
