// Ctrl-C (SIGINT) and SIGTERM during a batch. The first one only asks the
// batch to stop: no file starts after it, the files being trimmed finish
// and their lines are printed. A second one ends the process at once, by
// that signal; a save cut short leaves the old file whole.
#pragma once

#include <sys/types.h>

#include <csignal>

namespace vorlane_cli {

// Catches the two signals while it lives and puts back what was there
// before when it goes. One at a time.
class InterruptionWatch {
 public:
  InterruptionWatch();
  ~InterruptionWatch();
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;

  // The first signal caught, or 0 while none came.
  int Signal() const;

 private:
  struct sigaction oldInterrupt_ {};
  struct sigaction oldTerminate_ {};
};

// In a worker process, right after the fork: the signals that the user
// sends the whole process group (a Ctrl-C on the terminal) leave the
// worker running, and the worker ends when the batch process does.
// Returns false when the batch process is already gone.
bool DetachFromInterruption(pid_t batchProcess);

// Blocks the two signals while it lives, so that none comes between a
// fork and the worker's DetachFromInterruption.
class InterruptionBlock {
 public:
  InterruptionBlock();
  ~InterruptionBlock();
  InterruptionBlock(const InterruptionBlock&) = delete;
  InterruptionBlock& operator=(const InterruptionBlock&) = delete;

  // In the forked worker, once detached: the signal mask of before.
  void RestoreInWorker() const;

 private:
  sigset_t oldMask_{};
};

}  // namespace vorlane_cli
