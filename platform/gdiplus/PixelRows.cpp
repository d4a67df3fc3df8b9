#include "gdiplus/PixelRows.h"

#include <cstdint>
#include <cstring>

namespace Gdiplus {

// All pixels but the last are moved as four-byte words (the fourth byte
// read is the next pixel's blue, replaced by 255); the last one byte by
// byte, since a row may end without padding after it.
void WidenBgrRow(const BYTE* bgr, BYTE* bgra, std::size_t width) {
  if (width == 0) return;
  constexpr std::uint32_t kOpaque = 0xFF000000u;
  for (std::size_t x = 0; x + 1 < width; ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, bgr + 3 * x, 4);
    pixel = (pixel & 0x00FFFFFFu) | kOpaque;
    std::memcpy(bgra + 4 * x, &pixel, 4);
  }
  const std::size_t last = width - 1;
  bgra[4 * last + 0] = bgr[3 * last + 0];
  bgra[4 * last + 1] = bgr[3 * last + 1];
  bgra[4 * last + 2] = bgr[3 * last + 2];
  bgra[4 * last + 3] = 0xFF;
}

// All pixels but the last are stored as four-byte words, whose fourth byte
// the next pixel overwrites; the last one byte by byte, since the row may
// end right after it.
void NarrowBgrxRow(const BYTE* bgrx, BYTE* bgr, std::size_t width) {
  if (width == 0) return;
  for (std::size_t x = 0; x + 1 < width; ++x) std::memcpy(bgr + 3 * x, bgrx + 4 * x, 4);
  const std::size_t last = width - 1;
  bgr[3 * last + 0] = bgrx[4 * last + 0];
  bgr[3 * last + 1] = bgrx[4 * last + 1];
  bgr[3 * last + 2] = bgrx[4 * last + 2];
}

void WidenBgr48Row(const BYTE* bgr48, BYTE* bgra64, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x, bgr48 += 6, bgra64 += 8) {
    std::memcpy(bgra64, bgr48, 6);
    bgra64[6] = 0xFF;
    bgra64[7] = 0xFF;
  }
}

void NarrowBgra64Row(const BYTE* bgra64, BYTE* bgra, std::size_t width) {
  for (std::size_t i = 0; i < 4 * width; ++i) {
    const unsigned sample = bgra64[2 * i] | (unsigned{bgra64[2 * i + 1]} << 8);
    bgra[i] = static_cast<BYTE>((sample * 255 + 32767) / 65535);
  }
}

}  // namespace Gdiplus
