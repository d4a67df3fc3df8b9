// The codecs' worker threads. The imaging module above the engine runs on
// one thread; inside the engine, the encoders of large images split their
// work into tasks that are independent of each other and of how many
// threads run them, so that the bytes they write are the same for any
// number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace Gdiplus::codecs {

// Runs task(0) to task(count - 1), each once, on up to CodecThreads()
// threads (the calling one among them), and returns when all have run. A
// task must not throw; it reports its outcome through what it captures.
void RunTasks(std::size_t count, const std::function<void(std::size_t)>& task);

// How many threads RunTasks uses: the processors this process may run on.
unsigned CodecThreads();

// Test seam: a fixed number of threads (0 goes back to the processor count).
void SetCodecThreadsForTesting(unsigned threads);

}  // namespace Gdiplus::codecs
