// The number of threads the engine's encoders use, fixed for the life of
// one object: a failing assertion cannot leave it fixed for the next case.
#pragma once

#include "gdiplus/codecs/common/ParallelTasks.h"

namespace test_support {

class ScopedCodecThreads {
 public:
  explicit ScopedCodecThreads(unsigned threads) { Gdiplus::codecs::SetCodecThreadsForTesting(threads); }
  ~ScopedCodecThreads() { Gdiplus::codecs::SetCodecThreadsForTesting(0); }
  ScopedCodecThreads(const ScopedCodecThreads&) = delete;
  ScopedCodecThreads& operator=(const ScopedCodecThreads&) = delete;
};

}  // namespace test_support
