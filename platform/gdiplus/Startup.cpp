// Start-up and shut-down. Each start-up hands out its own token and brings
// its limits; the engine runs while any token is outstanding, with the
// limits of the latest, and when the last one is shut down every image
// still alive is freed, as the engine's memory goes with it, and the
// decoded files are forgotten.
#include "gdiplus/Engine.h"
#include "gdiplus/EngineStats.h"
#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/PixelMemory.h"

#include <algorithm>
#include <vector>

namespace Gdiplus {
namespace {

struct Session {
  ULONG_PTR token;
  EngineLimits limits;
};

struct StartupState {
  std::vector<Session> sessions;  // the latest last
  ULONG_PTR nextToken = 1;
  int startups = 0;
  int shutdowns = 0;
};

StartupState& State() {
  static StartupState state;
  return state;
}

}  // namespace

bool engine::IsRunning() { return !State().sessions.empty(); }

EngineLimits engine::Limits() {
  const StartupState& state = State();
  return state.sessions.empty() ? EngineLimits{} : state.sessions.back().limits;
}

EngineStats GetEngineStats() {
  const StartupState& state = State();
  return EngineStats{state.startups, state.shutdowns, engine::IsRunning()};
}

Status GdiplusStartupWithLimits(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output,
                                const EngineLimits& limits) {
  if (token == nullptr || input == nullptr) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  // Without a background thread of its own the caller would need the
  // notification hooks; the engine has no such thread, so there are none.
  if (input->SuppressBackgroundThread && output == nullptr) return InvalidParameter;
  if (output != nullptr) *output = GdiplusStartupOutput{nullptr, nullptr};

  StartupState& state = State();
  state.sessions.push_back(Session{state.nextToken, limits});
  *token = state.nextToken++;
  ++state.startups;
  return Ok;
}

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  return GdiplusStartupWithLimits(token, input, output, EngineLimits{});
}

void GdiplusShutdown(ULONG_PTR token) {
  StartupState& state = State();
  const auto found = std::find_if(state.sessions.begin(), state.sessions.end(),
                                  [token](const Session& session) { return session.token == token; });
  if (found == state.sessions.end()) return;  // not a live token: nothing to end
  state.sessions.erase(found);
  ++state.shutdowns;
  if (state.sessions.empty()) {
    engine::DisposeAll();
    engine::ForgetDecodedFiles();
    ReleaseKeptPixelMemory();
  }
}

}  // namespace Gdiplus
