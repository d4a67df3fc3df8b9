/*
 * Builds the gray palette of a sample depth and recognises one by recomputing the same levels, so
 * that a palette built here leads back to its depth.
 */
#include "gdiplus/codecs/common/GrayRamp.h"

namespace Gdiplus::codecs {

std::vector<ARGB> GrayRampPalette(int depth) {
  std::vector<ARGB> palette(std::size_t{1} << depth);
  for (unsigned index = 0; index < palette.size(); ++index) palette[index] = OpaqueGray(GrayLevel(index, depth));
  return palette;
}

int GrayRampDepth(const std::vector<ARGB>& palette) {
  for (const int depth : {1, 2, 4, 8}) {
    if (palette.size() != (std::size_t{1} << depth)) continue;
    for (unsigned index = 0; index < palette.size(); ++index) {
      // Depth 2 expects 0, 85, 170, 255; a ramp from white to black fails at index 0.
      if ((palette[index] & 0x00FFFFFFu) != (OpaqueGray(GrayLevel(index, depth)) & 0x00FFFFFFu)) return 0;
    }
    return depth;
  }
  return 0;
}

}  // namespace Gdiplus::codecs
