// Pixel locks. A lock in the bitmap's own format hands out the bitmap's
// memory itself, for reading and writing alike. The conversions offered are
// the read of a 24-bit RGB bitmap as 32-bit RGB, each pixel widened to
// blue, green, red and 255, and of a 48-bit RGB bitmap as 64-bit ARGB, each
// pixel widened to blue, green, red and 65535, in one pass into a buffer of
// the lock, so that a block copy of it into the ARGB format of its size
// gives opaque pixels. Every other conversion is refused with a status.
#include "gdiplus/Engine.h"
#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/PixelRows.h"

#include <optional>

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

// A row widening of pixels of from bytes to pixels of to bytes.
struct Widening {
  std::size_t from;
  std::size_t to;
  void (*widen)(const BYTE* in, BYTE* out, std::size_t width);
};

// The widening that reads a bitmap of format as lockFormat, if any.
std::optional<Widening> WideningOf(PixelFormat format, PixelFormat lockFormat) {
  if (format == PixelFormat24bppRGB && lockFormat == PixelFormat32bppRGB) return Widening{3, 4, WidenBgrRow};
  if (format == PixelFormat48bppRGB && lockFormat == PixelFormat64bppARGB) return Widening{6, 8, WidenBgr48Row};
  return std::nullopt;
}

Status LockWidened(const GpBitmap& bitmap, const LockArea& area, const Widening& widening, engine::PixelLock& lock,
                   BitmapData& data) {
  const std::size_t stride = static_cast<std::size_t>(area.width) * widening.to;
  PixelMemory buffer = AllocatePixelMemory(stride * static_cast<std::size_t>(area.height), PixelFill::Overwritten);
  if (!buffer) return OutOfMemory;
  for (INT y = 0; y < area.height; ++y) {
    widening.widen(bitmap.Row(area.y + y) + static_cast<std::ptrdiff_t>(area.x) * widening.from,
                   buffer.get() + y * stride, static_cast<std::size_t>(area.width));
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
  } else if (const auto widening = WideningOf(image.Format(), format); widening && flags == ImageLockModeRead) {
    status = LockWidened(image, area, *widening, lock, data);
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
  if ((flags & ImageLockModeWrite) != 0) image.NotePixelsMayChange();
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
