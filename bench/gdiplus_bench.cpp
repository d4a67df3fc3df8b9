// Pixel locks of a 24-megapixel bitmap (6000 x 4000), each followed by the
// block copy that the imaging module makes of a locked image: the 32-bit
// lock on the bitmap's own memory, and the 24-bit bitmap read as 32-bit RGB
// (widened in one pass into the lock's buffer).
#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/GpBitmap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

constexpr INT kWidth = 6000;
constexpr INT kHeight = 4000;

class Engine {
 public:
  Engine() {
    const GdiplusStartupInput input;
    GdiplusStartup(&token_, &input, nullptr);
  }
  ~Engine() { GdiplusShutdown(token_); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

// Creates the bitmap and writes every byte once, so that no page is first
// touched inside the measured loop.
GpBitmap* FilledBitmap(PixelFormat format) {
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(kWidth, kHeight, 0, format, nullptr, &bitmap) != Ok) return nullptr;
  BitmapData data{};
  GdipBitmapLockBits(bitmap, nullptr, ImageLockModeWrite, format, &data);
  std::memset(data.Scan0, 0x5A, static_cast<std::size_t>(data.Stride) * data.Height);
  GdipBitmapUnlockBits(bitmap, &data);
  return bitmap;
}

void LockAndCopy(benchmark::State& state, PixelFormat bitmapFormat, PixelFormat lockFormat) {
  const Engine engine;
  GpBitmap* bitmap = FilledBitmap(bitmapFormat);
  if (bitmap == nullptr) {
    state.SkipWithError("bitmap not created");
    return;
  }
  std::vector<BYTE> target(static_cast<std::size_t>(kWidth) * kHeight * 4, 1);
  for (auto _ : state) {
    BitmapData data{};
    if (GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, lockFormat, &data) != Ok) {
      state.SkipWithError("lock failed");
      break;
    }
    std::memcpy(target.data(), data.Scan0, static_cast<std::size_t>(data.Stride) * data.Height);
    GdipBitmapUnlockBits(bitmap, &data);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
  GdipDisposeImage(bitmap);
}

void BM_Lock32OwnFormatAndCopy(benchmark::State& state) {
  LockAndCopy(state, PixelFormat32bppARGB, PixelFormat32bppARGB);
}
void BM_Lock24As32RgbAndCopy(benchmark::State& state) { LockAndCopy(state, PixelFormat24bppRGB, PixelFormat32bppRGB); }

BENCHMARK(BM_Lock32OwnFormatAndCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lock24As32RgbAndCopy)->Unit(benchmark::kMillisecond);

}  // namespace
