// Start-up and shut-down. Each start-up hands out its own token; the engine
// runs while any token is outstanding, and when the last one is shut down
// every image still alive is freed, as the engine's memory goes with it,
// and the decoded files are forgotten.
#include "gdiplus/Engine.h"
#include "gdiplus/EngineStats.h"
#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/PixelMemory.h"

#include <algorithm>
#include <vector>

namespace Gdiplus {
namespace {

struct StartupState {
  std::vector<ULONG_PTR> tokens;
  ULONG_PTR nextToken = 1;
  int startups = 0;
  int shutdowns = 0;
};

StartupState& State() {
  static StartupState state;
  return state;
}

}  // namespace

bool engine::IsRunning() { return !State().tokens.empty(); }

EngineStats GetEngineStats() {
  const StartupState& state = State();
  return EngineStats{state.startups, state.shutdowns, engine::IsRunning()};
}

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (token == nullptr || input == nullptr) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  // Without a background thread of its own the caller would need the
  // notification hooks; the engine has no such thread, so there are none.
  if (input->SuppressBackgroundThread && output == nullptr) return InvalidParameter;
  if (output != nullptr) *output = GdiplusStartupOutput{nullptr, nullptr};

  StartupState& state = State();
  state.tokens.push_back(state.nextToken);
  *token = state.nextToken++;
  ++state.startups;
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  StartupState& state = State();
  const auto found = std::find(state.tokens.begin(), state.tokens.end(), token);
  if (found == state.tokens.end()) return;  // not a live token: nothing to end
  state.tokens.erase(found);
  ++state.shutdowns;
  if (state.tokens.empty()) {
    engine::DisposeAll();
    engine::ForgetDecodedFiles();
    ReleaseKeptPixelMemory();
  }
}

}  // namespace Gdiplus
