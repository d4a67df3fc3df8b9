// Palettes for writing 32-bit ARGB pixels as a GIF: an exact palette when
// the pixels hold at most 256 colours, else a median-cut reduction. Both are
// deterministic: the same pixels always give the same palette and indices.
//
// GIF has one fully transparent entry and no partial alpha: a pixel with
// alpha below 128 is transparent (every such pixel maps to one entry,
// transparent black), every other pixel counts as opaque.
#pragma once

#include "gdiplus/GpBitmap.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Gdiplus::codecs::gif {

class ArgbPalette {
 public:
  explicit ArgbPalette(const GpBitmap& argbBitmap);

  // At most 256 entries, opaque except the transparent one.
  const std::vector<ARGB>& Colours() const { return colours_; }
  // The transparent entry, or -1 when no pixel is transparent.
  int TransparentIndex() const { return transparentIndex_; }
  bool IsExact() const { return exact_; }

  BYTE IndexOf(ARGB pixel) const;

 private:
  bool TryExact(const GpBitmap& bitmap);
  void MedianCut(const GpBitmap& bitmap);

  std::vector<ARGB> colours_;
  int transparentIndex_ = -1;
  bool exact_ = false;
  std::vector<std::pair<ARGB, BYTE>> exactIndex_;  // sorted by colour
  std::vector<BYTE> binIndex_;                     // by 15-bit colour bin
};

}  // namespace Gdiplus::codecs::gif
