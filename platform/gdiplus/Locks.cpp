// Pixel locks. A lock in the bitmap's own format hands out the bitmap's
// memory itself, for reading and writing alike. The one conversion offered
// is the read of a 24-bit RGB bitmap as 32-bit RGB: each pixel widened to
// blue, green, red and 255 in one pass into a buffer of the lock, so that a
// block copy of it into 32-bit ARGB gives opaque pixels. Every other
// conversion is refused with a status.
#include "gdiplus/Engine.h"
#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/PixelRows.h"

namespace Gdiplus::DllExports {
namespace {

constexpr UINT kReadWrite = ImageLockModeRead | ImageLockModeWrite;

struct LockArea {
  INT x;
  INT y;
  INT width;
  INT height;
};

Status CheckFlags(UINT flags) {
  if ((flags & ~(kReadWrite | ImageLockModeUserInputBuf)) != 0) return InvalidParameter;
  if ((flags & kReadWrite) == 0) return InvalidParameter;
  if ((flags & ImageLockModeUserInputBuf) != 0) return NotImplemented;
  return Ok;
}

// The whole image without a rectangle; otherwise a rectangle that lies
// inside the image and is not empty.
Status AreaOf(const GpImage& image, const GpRect* rect, LockArea& area) {
  if (rect == nullptr) {
    area = LockArea{0, 0, image.Width(), image.Height()};
    return Ok;
  }
  if (rect->X < 0 || rect->Y < 0 || rect->Width <= 0 || rect->Height <= 0) return InvalidParameter;
  if (rect->Width > image.Width() - rect->X || rect->Height > image.Height() - rect->Y) return InvalidParameter;
  area = LockArea{rect->X, rect->Y, rect->Width, rect->Height};
  return Ok;
}

Status LockDirect(GpBitmap& bitmap, const LockArea& area, engine::PixelLock& lock, BitmapData& data) {
  const std::int64_t firstBit = static_cast<std::int64_t>(area.x) * GetPixelFormatSize(bitmap.Format());
  if (firstBit % 8 != 0) return NotImplemented;  // a row that starts inside a byte
  lock.scan0 = bitmap.Row(area.y) + firstBit / 8;
  data.Stride = bitmap.Stride();
  return Ok;
}

Status LockWidened(const GpBitmap& bitmap, const LockArea& area, engine::PixelLock& lock, BitmapData& data) {
  const std::size_t stride = static_cast<std::size_t>(area.width) * 4;
  PixelMemory buffer = AllocatePixelMemory(stride * static_cast<std::size_t>(area.height), PixelFill::Overwritten);
  if (!buffer) return OutOfMemory;
  for (INT y = 0; y < area.height; ++y) {
    WidenBgrRow(bitmap.Row(area.y + y) + static_cast<std::ptrdiff_t>(area.x) * 3, buffer.get() + y * stride,
                static_cast<std::size_t>(area.width));
  }
  lock.scan0 = buffer.get();
  lock.buffer = std::move(buffer);
  data.Stride = static_cast<INT>(stride);
  return Ok;
}

}  // namespace

GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* lockedBitmapData) {
  auto [status, record] = engine::FindImage(bitmap, lockedBitmapData);
  if (status != Ok) return status;
  if ((status = CheckFlags(flags)) != Ok) return status;
  GpBitmap& image = *record->bitmap;
  if (image.IsLocked()) return WrongState;
  LockArea area{};
  if ((status = AreaOf(image, rect, area)) != Ok) return status;
  if (!IsKnownPixelFormat(format)) return InvalidParameter;

  BitmapData data{};
  engine::PixelLock lock;
  if (format == image.Format()) {
    status = LockDirect(image, area, lock, data);
  } else if (image.Format() == PixelFormat24bppRGB && format == PixelFormat32bppRGB && flags == ImageLockModeRead) {
    status = LockWidened(image, area, lock, data);
  } else {
    status = NotImplemented;
  }
  if (status != Ok) return status;

  data.Width = static_cast<UINT>(area.width);
  data.Height = static_cast<UINT>(area.height);
  data.PixelFormat = format;
  data.Scan0 = lock.scan0;
  *lockedBitmapData = data;
  record->lock = std::move(lock);
  image.SetLocked(true);
  return Ok;
}

GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData) {
  const auto [status, record] = engine::FindImage(bitmap, lockedBitmapData);
  if (status != Ok) return status;
  if (!record->bitmap->IsLocked()) return WrongState;
  if (lockedBitmapData->Scan0 != record->lock.scan0) return InvalidParameter;
  // Writes went straight into the bitmap's memory; a converted read only
  // has its buffer to give back.
  record->lock = engine::PixelLock{};
  record->bitmap->SetLocked(false);
  return Ok;
}

}  // namespace Gdiplus::DllExports
