/*
 * Makes test pictures whose pixels can be worked out from their coordinates, and reads pictures
 * back for comparison. Both directions pass through a BitmapHolder_cl and Image_cl, with the
 * pixels reached under a bitmap lock. PatternPixel depends on x and y alone, so a test can tell
 * where a pixel of a trimmed picture came from without keeping the source.
 */
#include "ImageFiles.h"

#include "Draw/Image.h"
#include "support/TempDir.h"

#include <cstring>
#include <stdexcept>

namespace app_test {

namespace {

Base_ns::String_cl PathText(const std::filesystem::path& path) { return Base_ns::String_cl(test_support::Wide(path)); }

}  // namespace

// Red is x and green is y, both modulo 256, and blue mixes the two: (5, 10) gives 0xFF050A41,
// since 5 * 7 + 10 * 3 is 65, or 0x41.
Gdiplus::ARGB PatternPixel(int x, int y) {
  return 0xFF000000u | (static_cast<Gdiplus::ARGB>(x & 0xFF) << 16) | (static_cast<Gdiplus::ARGB>(y & 0xFF) << 8) |
         static_cast<Gdiplus::ARGB>((x * 7 + y * 3) & 0xFF);
}

void WriteImage(const std::filesystem::path& path, int width, int height) {
  Draw_ns::BitmapHolder_cl holder;
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::BitmapData data{};
  if (bitmap->LockBits(nullptr, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    throw std::runtime_error("no write lock");
  }
  for (int y = 0; y < height; ++y) {
    auto* row =
        reinterpret_cast<Gdiplus::ARGB*>(static_cast<BYTE*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride);
    for (int x = 0; x < width; ++x) row[x] = PatternPixel(x, y);
  }
  // Unlocking hands the written pixels back to the bitmap, so it has to come before the save.
  bitmap->UnlockBits(&data);
  holder.Reset(std::move(bitmap));
  Draw_ns::Image_cl::Save(PathText(path), holder);
}

ImageContent ReadImage(const std::filesystem::path& path) {
  Draw_ns::BitmapHolder_cl holder;
  Draw_ns::Image_cl::Load(holder, PathText(path));
  const Draw_ns::ImageSize_cl size = Draw_ns::Image_cl::GetSize(holder);
  ImageContent content{size.width, size.height, {}};
  Gdiplus::Bitmap& bitmap = *holder.GetBitmap();
  // A picture in another format returns with its size but no pixels, and At then throws rather
  // than give a converted colour.
  if (bitmap.GetPixelFormat() != Gdiplus::PixelFormat32bppARGB) return content;

  Gdiplus::BitmapData data{};
  if (bitmap.LockBits(nullptr, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    throw std::runtime_error("no read lock");
  }
  content.pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
  // Stride is the distance in bytes between rows; it may be more than width * 4 or negative, so
  // one copy of the whole block would not do.
  for (int y = 0; y < size.height; ++y) {
    std::memcpy(content.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width),
                static_cast<const BYTE*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                static_cast<std::size_t>(size.width) * sizeof(Gdiplus::ARGB));
  }
  bitmap.UnlockBits(&data);
  return content;
}

}  // namespace app_test
