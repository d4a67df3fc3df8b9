#include "gdiplus/EndSignalHold.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <mutex>

namespace Gdiplus::engine {
namespace {

constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGINT, SIGHUP};

// The signals that came during the hold, in order; more than this many
// are one after another of the same few, and the first ones decide.
constexpr int kMostKept = 8;
static_assert(std::atomic<int>::is_always_lock_free, "the handler may use only lock-free atomics");
std::array<std::atomic<int>, kMostKept> gKept{};
std::atomic<int> gKeptCount{0};

// How many holds are on, and what the process had set before the first.
std::mutex gHoldMutex;
int gHolds = 0;                                              // guarded by gHoldMutex
std::array<struct sigaction, kEndSignals.size()> gBefore{};  // guarded by gHoldMutex

void Keep(int signal) {
  const int slot = gKeptCount.fetch_add(1, std::memory_order_relaxed);
  if (slot < kMostKept) gKept[static_cast<std::size_t>(slot)].store(signal, std::memory_order_relaxed);
}

}  // namespace

EndSignalHold::EndSignalHold() {
  const std::lock_guard lock(gHoldMutex);
  if (gHolds++ != 0) return;
  struct sigaction action {};
  action.sa_handler = Keep;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;  // the save's calls go on where they were
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) sigaction(kEndSignals[i], &action, &gBefore[i]);
}

EndSignalHold::~EndSignalHold() {
  std::array<int, kMostKept> toRaise{};
  int count = 0;
  {
    const std::lock_guard lock(gHoldMutex);
    if (--gHolds != 0) return;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) sigaction(kEndSignals[i], &gBefore[i], nullptr);
    count = std::min(gKeptCount.exchange(0), kMostKept);
    for (int i = 0; i < count; ++i)
      toRaise[static_cast<std::size_t>(i)] = gKept[static_cast<std::size_t>(i)].exchange(0);
  }
  for (int i = 0; i < count; ++i) {
    if (toRaise[static_cast<std::size_t>(i)] != 0) std::raise(toRaise[static_cast<std::size_t>(i)]);
  }
}

}  // namespace Gdiplus::engine
