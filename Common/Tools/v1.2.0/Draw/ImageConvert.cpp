// The load-time conversions: 4-bit indexed to 8-bit indexed, 24-bit or
// 32-bit RGB to 32-bit ARGB, and 48-bit RGB to 64-bit ARGB. Each builds a new bitmap with the source's
// property items and puts it into the holder only when it is complete; on
// failure the new bitmap is unlocked and deleted, and the holder keeps its
// bitmap.
#include "Draw/Image.h"
#include "Draw/ImageCodes.h"
#include "Draw/Palette.h"
#include "Draw/PixelLock.h"
#include "Draw/PropertyCopy.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace Draw_ns {

using namespace image_codes;

namespace {

// One byte a pixel: the high half of each source byte is the even pixel,
// the low half the odd one.
void ExpandRow4To8(const BYTE* source, BYTE* target, int width) {
  const int pairs = width / 2;
  for (int pair = 0; pair < pairs; ++pair) {
    const BYTE both = source[pair];
    target[2 * pair] = static_cast<BYTE>(both >> 4);
    target[2 * pair + 1] = static_cast<BYTE>(both & 0x0F);
  }
  if (width % 2 != 0) target[width - 1] = static_cast<BYTE>(source[pairs] >> 4);
}

}  // namespace

void Image_cl::To8bppIndexed(BitmapHolder_cl& holder) {
  const ImageSize_cl size = GetSize(holder);
  Gdiplus::Bitmap& source = *holder.GetBitmap();

  // A failed creation shows as a failed lock below.
  std::unique_ptr<Gdiplus::Bitmap> expanded(
      new Gdiplus::Bitmap(size.width, size.height, Gdiplus::PixelFormat8bppIndexed));

  PixelLock target;
  if (!target.Lock(*expanded, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat8bppIndexed, size.width, size.height)) {
    throw MakeSysError(kLockFailed, __LINE__, {});
  }
  PixelLock from;
  if (!from.Lock(source, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat4bppIndexed, size.width, size.height)) {
    throw MakeSysError(kLockFailed, __LINE__, {});
  }

  for (int y = 0; y < size.height; ++y) ExpandRow4To8(from.Row(y), target.Row(y), size.width);

  target.Unlock();
  from.Unlock();

  PaletteBuffer palette;
  palette.Copy(source, *expanded);
  CopyPropertyItems(source, *expanded);
  holder.Reset(std::move(expanded));
}

void Image_cl::To32bppArgb(BitmapHolder_cl& holder) {
  if (holder.IsEmpty()) RaiseNoImage();
  const ImageSize_cl size = GetSize(holder);
  Gdiplus::Bitmap& source = *holder.GetBitmap();

  // A failed creation shows as a failed lock below.
  std::unique_ptr<Gdiplus::Bitmap> converted(
      new Gdiplus::Bitmap(size.width, size.height, Gdiplus::PixelFormat32bppARGB));

  PixelLock target;
  if (!target.Lock(*converted, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, size.width, size.height)) {
    throw MakeSysError(kLockFailed, __LINE__, {});
  }
  // A 24-bit source arrives widened to four bytes a pixel.
  PixelLock from;
  if (!from.Lock(source, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppRGB, size.width, size.height)) {
    throw MakeSysError(kTo32BitFailed, __LINE__, {});
  }

  // Both layouts are four bytes a pixel, blue, green, red and a fourth byte
  // that becomes the alpha: rows without padding copy as one block.
  const std::int64_t packedStride = static_cast<std::int64_t>(size.width) * 4;
  if (target.Stride() != packedStride || from.Stride() != packedStride) {
    throw MakeSysError(kUnexpectedLayout, __LINE__, {});
  }
  const std::size_t blockBytes = static_cast<std::size_t>(packedStride) * static_cast<std::size_t>(size.height);
  std::memcpy(target.Scan0(), from.Scan0(), blockBytes);

  target.Unlock();
  from.Unlock();
  CopyPropertyItems(source, *converted);
  holder.Reset(std::move(converted));
}

void Image_cl::To64bppArgb(BitmapHolder_cl& holder) {
  if (holder.IsEmpty()) RaiseNoImage();
  const ImageSize_cl size = GetSize(holder);
  Gdiplus::Bitmap& source = *holder.GetBitmap();

  // A failed creation shows as a failed lock below.
  std::unique_ptr<Gdiplus::Bitmap> converted(
      new Gdiplus::Bitmap(size.width, size.height, Gdiplus::PixelFormat64bppARGB));

  PixelLock target;
  if (!target.Lock(*converted, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat64bppARGB, size.width, size.height)) {
    throw MakeSysError(kLockFailed, __LINE__, {});
  }
  // A 48-bit source arrives widened to eight bytes a pixel, opaque.
  PixelLock from;
  if (!from.Lock(source, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat64bppARGB, size.width, size.height)) {
    throw MakeSysError(kConversionFailed, __LINE__, {});
  }

  const std::int64_t packedStride = static_cast<std::int64_t>(size.width) * 8;
  if (target.Stride() != packedStride || from.Stride() != packedStride) {
    throw MakeSysError(kUnexpectedLayout, __LINE__, {});
  }
  const std::size_t blockBytes = static_cast<std::size_t>(packedStride) * static_cast<std::size_t>(size.height);
  std::memcpy(target.Scan0(), from.Scan0(), blockBytes);

  target.Unlock();
  from.Unlock();
  CopyPropertyItems(source, *converted);
  holder.Reset(std::move(converted));
}

}  // namespace Draw_ns
