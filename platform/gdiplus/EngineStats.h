// Start-up counters of the engine, for tests that check who starts and
// stops it.
#pragma once

namespace Gdiplus {

struct EngineStats {
  int startups;   // GdiplusStartup calls that succeeded
  int shutdowns;  // GdiplusShutdown calls that ended a start-up
  bool running;   // at least one start-up is not yet shut down
};

EngineStats GetEngineStats();

}  // namespace Gdiplus
