// The signals that end a process and can be caught (SIGTERM, SIGINT,
// SIGHUP), held back while a save has a named temporary file, so that the
// file is renamed over the target or removed before the process ends.
#pragma once

namespace Gdiplus::engine {

// While one lives, each of the three signals that comes is kept, not acted
// on; when the last one goes, what the process had set for the signals is
// put back and each kept signal is raised again, in the order they came,
// so it ends the process, or reaches the process's own handler, then.
// Holds may overlap (several threads saving): the signals come back when
// the last ends. The handler only stores the signal, with lock-free
// atomics, so it is safe at any moment.
class EndSignalHold {
 public:
  EndSignalHold();
  ~EndSignalHold();
  EndSignalHold(const EndSignalHold&) = delete;
  EndSignalHold& operator=(const EndSignalHold&) = delete;
};

}  // namespace Gdiplus::engine
