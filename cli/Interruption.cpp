#include "Interruption.h"

#include <sys/prctl.h>
#include <unistd.h>

namespace vorlane_cli {
namespace {

// The one piece of process-wide state: a signal handler can reach nothing
// else safely. Set by the handler only, read by the batch between files.
volatile std::sig_atomic_t gFirstSignal = 0;

void OnSignal(int signal) {
  if (gFirstSignal == 0) {
    gFirstSignal = signal;
    return;
  }
  // A second signal: end now, by the signal, as if nothing caught it. It
  // is blocked while this handler runs, and comes in when it returns.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Catch(int signal, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // Both are blocked while either is handled, so that the handler never
  // runs twice at once; calls cut by a signal go on where they were.
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, old);
}

sigset_t InterruptionSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

InterruptionWatch::InterruptionWatch() {
  gFirstSignal = 0;
  Catch(SIGINT, &oldInterrupt_);
  Catch(SIGTERM, &oldTerminate_);
}

InterruptionWatch::~InterruptionWatch() {
  sigaction(SIGINT, &oldInterrupt_, nullptr);
  sigaction(SIGTERM, &oldTerminate_, nullptr);
}

int InterruptionWatch::Signal() const { return gFirstSignal; }

bool DetachFromInterruption(pid_t batchProcess) {
  // Ignoring a blocked signal also drops it if it is pending.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  // A batch process that ends by a second signal takes its workers along;
  // a save killed part-way leaves the old file.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  return getppid() == batchProcess;
}

InterruptionBlock::InterruptionBlock() {
  const sigset_t signals = InterruptionSignals();
  sigprocmask(SIG_BLOCK, &signals, &oldMask_);
}

InterruptionBlock::~InterruptionBlock() { sigprocmask(SIG_SETMASK, &oldMask_, nullptr); }

void InterruptionBlock::RestoreInWorker() const { sigprocmask(SIG_SETMASK, &oldMask_, nullptr); }

}  // namespace vorlane_cli
