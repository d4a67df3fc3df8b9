// The Draw module on 24-megapixel images (6000 x 4000): both branches of
// Crop, with a rectangle inside the image (no fill) and one reaching past
// every side (filled borders); To32bppArgb from 24-bit and 32-bit RGB; and
// one whole trim of a file, load -> crop -> save, for a JPEG and a PNG.
//
// The files are made once per run from a synthetic photograph-like picture;
// set VORLANE_BENCH_JPEG or VORLANE_BENCH_PNG to a file of your own to trim
// that instead (it is copied, never written).
#include "Draw/Image.h"
#include "posix/PathText.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Draw_ns::BitmapHolder_cl;
using Draw_ns::Image_cl;
namespace fs = std::filesystem;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// The margins of a typical trim: top 10, bottom 20, left 5, right 15.
constexpr RECT kInside = {5, 10, kWidth - 15, kHeight - 20};
constexpr RECT kBeyond = {-16, -16, kWidth + 16, kHeight + 16};

// Smooth colour fields with a little deterministic grain: compresses like a
// photograph rather than like a flat test card.
void PaintPhotoLike(Gdiplus::Bitmap& bitmap, Gdiplus::PixelFormat format) {
  Gdiplus::BitmapData data{};
  bitmap.LockBits(nullptr, Gdiplus::ImageLockModeWrite, format, &data);
  const int bytesPerPixel = static_cast<int>(Gdiplus::GetPixelFormatSize(format) / 8);
  std::uint32_t grain = 12345;
  for (int y = 0; y < static_cast<int>(data.Height); ++y) {
    BYTE* row = static_cast<BYTE*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride;
    for (int x = 0; x < static_cast<int>(data.Width); ++x) {
      grain = grain * 1664525u + 1013904223u;
      const int noise = static_cast<int>(grain >> 29);
      BYTE* pixel = row + static_cast<std::ptrdiff_t>(x) * bytesPerPixel;
      if (bytesPerPixel == 1) {
        pixel[0] = static_cast<BYTE>((x / 40 + y / 40 + noise) & 0xFF);
        continue;
      }
      pixel[0] = static_cast<BYTE>(128 + 100 * std::sin(x * 0.0021) + noise);
      pixel[1] = static_cast<BYTE>(128 + 100 * std::sin(y * 0.0017 + x * 0.0005) + noise);
      pixel[2] = static_cast<BYTE>(128 + 100 * std::cos((x + y) * 0.0011) + noise);
      if (bytesPerPixel == 4) pixel[3] = 255;
    }
  }
  bitmap.UnlockBits(&data);
}

std::unique_ptr<Gdiplus::Bitmap> PhotoLike(Gdiplus::PixelFormat format) {
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, format);
  PaintPhotoLike(*bitmap, format);
  if (format == Gdiplus::PixelFormat8bppIndexed) {
    struct {
      UINT flags;
      UINT count;
      Gdiplus::ARGB entries[256];
    } palette{0, 256, {}};
    for (UINT i = 0; i < 256; ++i) palette.entries[i] = 0xFF000000u | i * 0x010101u;
    bitmap->SetPalette(reinterpret_cast<const Gdiplus::ColorPalette*>(&palette));
  }
  return bitmap;
}

void Crop(benchmark::State& state, Gdiplus::PixelFormat format, const RECT& rect) {
  BitmapHolder_cl source;
  BitmapHolder_cl result;
  source.Reset(PhotoLike(format));
  for (auto _ : state) {
    Image_cl::Crop(rect, source, result);
    benchmark::DoNotOptimize(result.PeekBitmap());
    state.PauseTiming();
    result.DeleteBitmap();  // freeing the result is not part of the crop
    state.ResumeTiming();
  }
  const std::int64_t bytesPerPixel = Gdiplus::GetPixelFormatSize(format) / 8;
  const std::int64_t pixels = std::int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
  state.SetBytesProcessed(state.iterations() * pixels * bytesPerPixel);
}

void BM_Crop8bppInside(benchmark::State& state) { Crop(state, Gdiplus::PixelFormat8bppIndexed, kInside); }
void BM_Crop8bppBeyond(benchmark::State& state) { Crop(state, Gdiplus::PixelFormat8bppIndexed, kBeyond); }
void BM_Crop32bppInside(benchmark::State& state) { Crop(state, Gdiplus::PixelFormat32bppARGB, kInside); }
void BM_Crop32bppBeyond(benchmark::State& state) { Crop(state, Gdiplus::PixelFormat32bppARGB, kBeyond); }

void To32bppArgb(benchmark::State& state, Gdiplus::PixelFormat format) {
  BitmapHolder_cl holder;
  const auto painted = PhotoLike(format);
  for (auto _ : state) {
    state.PauseTiming();
    holder.Reset(std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, format));
    {
      // A copy of the painted source, every page touched before the clock runs.
      Gdiplus::BitmapData from{};
      Gdiplus::BitmapData to{};
      painted->LockBits(nullptr, Gdiplus::ImageLockModeRead, format, &from);
      holder.GetBitmap()->LockBits(nullptr, Gdiplus::ImageLockModeWrite, format, &to);
      std::memcpy(to.Scan0, from.Scan0, static_cast<std::size_t>(from.Stride) * from.Height);
      holder.GetBitmap()->UnlockBits(&to);
      painted->UnlockBits(&from);
    }
    state.ResumeTiming();
    Image_cl::To32bppArgb(holder);
    benchmark::DoNotOptimize(holder.PeekBitmap());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

void BM_To32bppArgbFrom24bpp(benchmark::State& state) { To32bppArgb(state, Gdiplus::PixelFormat24bppRGB); }
void BM_To32bppArgbFrom32bppRgb(benchmark::State& state) { To32bppArgb(state, Gdiplus::PixelFormat32bppRGB); }

// A folder of the run's own, removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "vorlane-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

Base_ns::String_cl PathText(const fs::path& path) { return Base_ns::String_cl(posix::PathBytesToWide(path.native())); }

// The file to trim: the user's, or the synthetic picture saved once.
bool PrepareOriginal(const char* variable, const fs::path& original) {
  if (const char* given = std::getenv(variable); given != nullptr && *given != '\0') {
    std::error_code error;
    return fs::copy_file(given, original, fs::copy_options::overwrite_existing, error);
  }
  BitmapHolder_cl holder;
  holder.Reset(PhotoLike(Gdiplus::PixelFormat32bppARGB));
  try {
    Image_cl::Save(PathText(original), holder);
  } catch (const Base_ns::Error_cl&) {
    return false;
  }
  return true;
}

// One file of the trim command: load, read the size, crop by the margins,
// delete the source, save over the same path.
void TrimFile(const Base_ns::String_cl& path) {
  BitmapHolder_cl source;
  Image_cl::Load(source, path);
  const LONG height = static_cast<LONG>(source.GetBitmap()->GetHeight());
  const LONG width = static_cast<LONG>(source.GetBitmap()->GetWidth());
  BitmapHolder_cl result;
  Image_cl::Crop(RECT{5, 10, width - 15, height - 20}, source, result);
  source.DeleteBitmap();
  Image_cl::Save(path, result);
}

void LoadCropSave(benchmark::State& state, const char* variable, const char* extension) {
  const BenchFolder folder;
  const fs::path original = folder.Path() / (std::string("original") + extension);
  const fs::path work = folder.Path() / (std::string("work") + extension);
  if (folder.Path().empty() || !PrepareOriginal(variable, original)) {
    state.SkipWithError("no file to trim (is the codec in?)");
    return;
  }
  const Base_ns::String_cl workPath = PathText(work);
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(original, work, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    try {
      TrimFile(workPath);
    } catch (const Base_ns::Error_cl&) {
      state.SkipWithError("the trim failed");
      break;
    }
  }
  state.counters["file_MB"] = static_cast<double>(fs::file_size(original)) / 1e6;
}

void BM_LoadCropSaveJpeg(benchmark::State& state) { LoadCropSave(state, "VORLANE_BENCH_JPEG", ".jpg"); }
void BM_LoadCropSavePng(benchmark::State& state) { LoadCropSave(state, "VORLANE_BENCH_PNG", ".png"); }

BENCHMARK(BM_Crop8bppInside)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crop8bppBeyond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crop32bppInside)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crop32bppBeyond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_To32bppArgbFrom24bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_To32bppArgbFrom32bppRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCropSaveJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadCropSavePng)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
