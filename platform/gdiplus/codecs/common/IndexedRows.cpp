/*
 * Converts rows between packed and one-byte indices, and makes palettes long enough for the pixels
 * that use them. PaletteCoveringPixels ties the second part together: it copies the bitmap's
 * palette, scans the rows for the largest index and extends the copy, leaving the bitmap as it
 * was.
 */
#include "gdiplus/codecs/common/IndexedRows.h"

#include <algorithm>

namespace Gdiplus::codecs {

void UnpackIndexRow(const BYTE* packed, std::size_t width, unsigned bitsPerIndex, BYTE* indices) {
  for (std::size_t x = 0; x < width; ++x) indices[x] = static_cast<BYTE>(IndexAt(packed, x, bitsPerIndex));
}

void PackIndexRow(const BYTE* indices, std::size_t width, unsigned bitsPerIndex, BYTE* packed) {
  if (bitsPerIndex == 8) {
    std::copy(indices, indices + width, packed);
    return;
  }
  const std::size_t perByte = 8 / bitsPerIndex;
  const std::size_t whole = width / perByte;
  for (std::size_t byte = 0; byte < whole; ++byte, indices += perByte) {
    unsigned bits = 0;
    // Indices are not masked here: one of 2^bitsPerIndex or more would spill into the pixel to its
    // left.
    for (std::size_t i = 0; i < perByte; ++i) bits = (bits << bitsPerIndex) | indices[i];
    packed[byte] = static_cast<BYTE>(bits);
  }
  if (const std::size_t rest = width - whole * perByte; rest != 0) {
    unsigned bits = 0;
    for (std::size_t i = 0; i < rest; ++i) bits = (bits << bitsPerIndex) | indices[i];
    // Moves a partial byte's pixels up to the high bits: at 4 bits and width 3, a last index of
    // 0xA is stored as 0xA0.
    packed[whole] = static_cast<BYTE>(bits << (bitsPerIndex * (perByte - rest)));
  }
}

unsigned LargestIndex(const GpBitmap& bitmap) {
  const unsigned bits = GetPixelFormatSize(bitmap.Format());
  const auto width = static_cast<std::size_t>(bitmap.Width());
  // No index can exceed this, so the scan stops after the first row that reaches it.
  const unsigned ceiling = (1u << bits) - 1u;
  unsigned largest = 0;
  for (INT y = 0; y < bitmap.Height() && largest < ceiling; ++y) {
    const BYTE* row = bitmap.Row(y);
    if (bits == 8) {
      BYTE rowLargest = 0;  // a plain loop, which the compiler vectorises
      for (std::size_t x = 0; x < width; ++x) rowLargest = std::max(rowLargest, row[x]);
      largest = std::max<unsigned>(largest, rowLargest);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) largest = std::max(largest, IndexAt(row, x, bits));
  }
  return largest;
}

void CoverIndices(std::vector<ARGB>& palette, unsigned largestIndex) {
  if (palette.size() > 256) palette.resize(256);
  // A palette of 2 colours with largest index 5 grows to 6 entries; one that is already long
  // enough keeps its length.
  if (palette.size() <= largestIndex) palette.resize(std::size_t{largestIndex} + 1, kOpaqueBlack);
}

std::vector<ARGB> PaletteCoveringPixels(const GpBitmap& bitmap) {
  std::vector<ARGB> palette = bitmap.Palette();
  CoverIndices(palette, LargestIndex(bitmap));
  return palette;
}

}  // namespace Gdiplus::codecs
