/*
 * Narrows a bitmap of 16-bit samples to 32-bit ARGB row by row; 48-bit rows pass through a 64-bit
 * scratch row first, so one narrowing routine serves both formats.
 */
#include "gdiplus/EightBitCopy.h"

#include "gdiplus/PixelRows.h"

#include <vector>

namespace Gdiplus::engine {

bool HasSixteenBitSamples(PixelFormat format) {
  return format == PixelFormat48bppRGB || format == PixelFormat64bppARGB;
}

Status EightBitCopy(const GpBitmap& bitmap, std::unique_ptr<GpBitmap>& out) {
  if (!HasSixteenBitSamples(bitmap.Format())) return InvalidParameter;
  // The copy is half the size of a bitmap that exists already: the
  // defaults' bounds are no bound on it.
  const EngineLimits limits;
  std::unique_ptr<GpBitmap> copy;
  // The loop below writes each row of the copy, so its pixels need no initial value.
  if (const Status status =
          GpBitmap::Create(limits, bitmap.Width(), bitmap.Height(), PixelFormat32bppARGB, copy, PixelFill::Overwritten);
      status != Ok) {
    return status;
  }
  const auto width = static_cast<std::size_t>(bitmap.Width());
  // Four 16-bit samples a pixel: 100 pixels take 800 bytes. For 64-bit input it stays empty, which
  // tells the loop to narrow the source row directly.
  std::vector<BYTE> widened(bitmap.Format() == PixelFormat48bppRGB ? width * 8 : 0);
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* row = bitmap.Row(y);
    if (!widened.empty()) {
      WidenBgr48Row(row, widened.data(), width);
      row = widened.data();
    }
    NarrowBgra64Row(row, copy->Row(y), width);
  }
  copy->Properties() = bitmap.Properties();
  out = std::move(copy);
  return Ok;
}

}  // namespace Gdiplus::engine
