// The codecs' worker threads. The imaging module above the engine runs on
// one thread; inside the engine, the encoders of large images split their
// work into tasks that are independent of each other and of how many
// threads run them, so that the bytes they write are the same for any
// number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Gdiplus::codecs {

// Runs task(0, worker) to task(count - 1, worker), each once, on up to
// CodecThreads() threads (the calling one among them) and at most
// mostWorkers, and returns when all have run. worker, below
// TaskWorkers(count, mostWorkers), tells the tasks that may run at the
// same time apart, for scratch memory of their own. A task must not
// throw; it reports its outcome through what it captures.
using Task = std::function<void(std::size_t task, std::size_t worker)>;
void RunTasks(std::size_t count, const Task& task, std::size_t mostWorkers = SIZE_MAX);

// How many workers RunTasks uses.
std::size_t TaskWorkers(std::size_t count, std::size_t mostWorkers = SIZE_MAX);

// How many threads RunTasks uses: the processors this process may run on.
unsigned CodecThreads();

// Test seam: a fixed number of threads (0 goes back to the processor count).
void SetCodecThreadsForTesting(unsigned threads);

}  // namespace Gdiplus::codecs
