// The JPEG codec on one thread and on several: decoding the file that
// VORLANE_BENCH_JPEG names, and encoding its decoded image again, e.g.
//   VORLANE_BENCH_JPEG=photo.jpg build/bench/jpeg_bench
// The argument is the number of threads (0: every processor).
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/ParallelTasks.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace Gdiplus;

// The file is read on the first call and kept for the whole run, so both benchmarks share the same
// bytes. An unset variable or a file that cannot be opened gives an empty vector, which callers
// must test for.
const std::vector<BYTE>& BenchFile() {
  static const std::vector<BYTE> file = [] {
    const char* path = std::getenv("VORLANE_BENCH_JPEG");
    if (path == nullptr) return std::vector<BYTE>{};
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return file;
}

// The thread count is a process-wide setting, so the destructor puts back 0, not the earlier
// value; objects of this class must not be nested.
class FixedThreads {
 public:
  explicit FixedThreads(std::int64_t threads) { codecs::SetCodecThreadsForTesting(static_cast<unsigned>(threads)); }
  ~FixedThreads() { codecs::SetCodecThreadsForTesting(0); }
  FixedThreads(const FixedThreads&) = delete;
  FixedThreads& operator=(const FixedThreads&) = delete;
};

// kIsRate divides the total by the elapsed time: 10 iterations of a 6000 x 4000 image are 240
// megapixels, which over 2 seconds show as 120.
void SetPixelRate(benchmark::State& state, const GpBitmap& bitmap) {
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * bitmap.Width() * bitmap.Height() / 1e6, benchmark::Counter::kIsRate);
}

void BM_DecodeJpeg(benchmark::State& state) {
  const std::vector<BYTE>& file = BenchFile();
  const FixedThreads threads(state.range(0));
  std::unique_ptr<GpBitmap> bitmap;
  for (auto _ : state) {
    // Frees the previous iteration's image before the next decode, within the measured time.
    bitmap.reset();
    if (file.empty() || codecs::DecodeJpeg(file, EngineLimits{}, bitmap) != codecs::Refusal::None) {
      state.SkipWithError("no JPEG file to decode (VORLANE_BENCH_JPEG)");
      // Leaves the function, not just the loop, because SetPixelRate dereferences bitmap, which
      // may be null here.
      return;
    }
    benchmark::DoNotOptimize(bitmap->Pixels());
  }
  SetPixelRate(state, *bitmap);
}

void BM_EncodeJpeg(benchmark::State& state) {
  std::unique_ptr<GpBitmap> bitmap;
  // Decoded once, before the thread count is set and outside the measured loop.
  if (BenchFile().empty() || codecs::DecodeJpeg(BenchFile(), EngineLimits{}, bitmap) != codecs::Refusal::None) {
    state.SkipWithError("no JPEG file to encode (VORLANE_BENCH_JPEG)");
    return;
  }
  const FixedThreads threads(state.range(0));
  for (auto _ : state) {
    std::vector<BYTE> file;
    if (codecs::EncodeJpeg(*bitmap, file) != Ok) {
      state.SkipWithError("not written");
      return;
    }
    benchmark::DoNotOptimize(file.data());
  }
  SetPixelRate(state, *bitmap);
}

}  // namespace

// Wall-clock time, since the main thread's CPU time would miss work done on other threads.
BENCHMARK(BM_DecodeJpeg)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeJpeg)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
