// Rows of palette indices, shared by the readers and writers of indexed
// images: indices packed 1, 2, 4 or 8 bits a pixel (the leftmost pixel in
// the highest bits, as BMP, PNG and the engine store them), and the rule
// that a palette covers every index the pixels use.
#pragma once

#include "gdiplus/GpBitmap.h"

#include <cstddef>
#include <vector>

namespace Gdiplus::codecs {

// The colour of indices beyond a file's palette.
constexpr ARGB kOpaqueBlack = 0xFF000000u;

// The index of pixel x in a row of bitsPerIndex (1, 2, 4 or 8) bits a pixel.
constexpr unsigned IndexAt(const BYTE* row, std::size_t x, unsigned bitsPerIndex) {
  if (bitsPerIndex == 8) return row[x];
  const std::size_t bit = x * bitsPerIndex;
  const unsigned shift = 8 - bitsPerIndex - static_cast<unsigned>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bitsPerIndex) - 1u);
}

// width packed indices to one byte each.
void UnpackIndexRow(const BYTE* packed, std::size_t width, unsigned bitsPerIndex, BYTE* indices);

// width one-byte indices (each below 2^bitsPerIndex) packed; the last
// byte's unused low bits are 0.
void PackIndexRow(const BYTE* indices, std::size_t width, unsigned bitsPerIndex, BYTE* packed);

// The largest index in an indexed bitmap (1, 4 or 8 bits a pixel).
unsigned LargestIndex(const GpBitmap& bitmap);

// Cuts the palette to 256 entries and extends it with opaque black up to
// largestIndex, so that every pixel has a colour.
void CoverIndices(std::vector<ARGB>& palette, unsigned largestIndex);

// The bitmap's palette, covering every index its pixels use.
std::vector<ARGB> PaletteCoveringPixels(const GpBitmap& bitmap);

}  // namespace Gdiplus::codecs
