/*
 * Spreads numbered tasks over the calling thread and helper threads that live only for one call.
 * The workers share one atomic counter and take the next index from it until the count is used up,
 * so a slow task holds up only its own worker.
 */
#include "gdiplus/codecs/common/ParallelTasks.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace Gdiplus::codecs {
namespace {

// More threads than this buy nothing for the images the engine holds.
constexpr unsigned kMostThreads = 64;

std::atomic<unsigned> threadsForTesting{0};

unsigned ProcessorsOfThisProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors of the affinity mask, which may be fewer than the machine has.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

}  // namespace

unsigned CodecThreads() {
  // Worked out once, at the first call. The lower bound of 1 covers hardware_concurrency()
  // answering 0 for unknown.
  static const unsigned processors = std::clamp(ProcessorsOfThisProcess(), 1u, kMostThreads);
  const unsigned fixed = threadsForTesting.load();
  return fixed != 0 ? fixed : processors;
}

void SetCodecThreadsForTesting(unsigned threads) { threadsForTesting = std::min(threads, kMostThreads); }

std::size_t TaskWorkers(std::size_t count, std::size_t mostWorkers) {
  return std::min({std::size_t{CodecThreads()}, count, std::max<std::size_t>(mostWorkers, 1)});
}

void RunTasks(std::size_t count, const Task& task, std::size_t mostWorkers) {
  std::atomic<std::size_t> next{0};
  const auto work = [&](std::size_t worker) {
    for (std::size_t index = next++; index < count; index = next++) task(index, worker);
  };
  const std::size_t workers = TaskWorkers(count, mostWorkers);
  std::vector<std::thread> threads;
  // With no tasks workers is 0, and workers - 1 would wrap round to a huge reservation.
  if (workers > 1) threads.reserve(workers - 1);
  for (std::size_t worker = 1; worker < workers; ++worker) {
    try {
      threads.emplace_back(work, worker);
    } catch (...) {
      break;  // no more threads to be had: the ones there do the rest
    }
  }
  work(0);
  // The threads use next, count and task by reference, so all must end before this returns.
  for (std::thread& thread : threads) thread.join();
}

}  // namespace Gdiplus::codecs
