/*
 * Creates bitmaps in a fixed order: the size and format are checked, the row length is worked out,
 * the pixel memory is allocated, and only then is the object made that owns it. A step that fails
 * returns its status at once, and the caller's pointer is set last. The check keeps row length
 * times height within INT32_MAX, so narrowing the stride to INT in the last step loses nothing.
 */
#include "gdiplus/GpBitmap.h"

#include <algorithm>
#include <new>

namespace Gdiplus {

bool IsKnownPixelFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat1bppIndexed:
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed:
    case PixelFormat16bppGrayScale:
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555:
    case PixelFormat24bppRGB:
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:
    case PixelFormat48bppRGB:
    case PixelFormat64bppARGB:
    case PixelFormat64bppPARGB:
      return true;
    default:
      return false;
  }
}

std::int64_t StrideFor(INT width, PixelFormat format) {
  const std::int64_t bits = static_cast<std::int64_t>(width) * GetPixelFormatSize(format);
  // Five 24-bit pixels are 120 bits: (120 + 31) / 32 gives 4 words, so 16 bytes.
  return ((bits + 31) / 32) * 4;
}

Status CheckImageSize(INT width, INT height, PixelFormat format, const EngineLimits& limits) {
  if (width <= 0 || height <= 0 || !IsKnownPixelFormat(format)) return InvalidParameter;
  if (width > limits.maxSide || height > limits.maxSide) return OutOfMemory;
  if (static_cast<std::int64_t>(width) * height > limits.maxPixels) return OutOfMemory;
  // The pixel limit alone does not bound the bytes: 20000 x 20000 pixels take 1.6 billion at 32
  // bits, which fit, but 3.2 billion at 64, which do not.
  if (StrideFor(width, format) * height > INT32_MAX) return OutOfMemory;
  return Ok;
}

GpImage::GpImage(INT width, INT height, Gdiplus::PixelFormat format, INT stride, PixelMemory pixels)
    : width_(width), height_(height), format_(format), stride_(stride), pixels_(std::move(pixels)) {}

Status GpBitmap::Create(const EngineLimits& limits, INT width, INT height, Gdiplus::PixelFormat format,
                        std::unique_ptr<GpBitmap>& out, PixelFill fill, std::size_t leastBytes) {
  const Status sizeStatus = CheckImageSize(width, height, format, limits);
  if (sizeStatus != Ok) return sizeStatus;
  const std::int64_t stride = StrideFor(width, format);
  const auto bytes = static_cast<std::size_t>(stride * height);
  PixelMemory pixels = AllocatePixelMemory(std::max(bytes, leastBytes), fill);
  if (!pixels) return OutOfMemory;
  GpBitmap* bitmap = new (std::nothrow) GpBitmap(width, height, format, static_cast<INT>(stride), std::move(pixels));
  if (bitmap == nullptr) return OutOfMemory;
  out.reset(bitmap);
  return Ok;
}

}  // namespace Gdiplus
