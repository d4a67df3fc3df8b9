// Gray ramps: the palettes that stand for gray samples of 1, 2, 4 or 8 bits.
// A gray file decodes to an indexed bitmap whose index is the sample and
// whose palette is the ramp of the sample's depth; an encoder that finds a
// ramp writes gray samples again.
#pragma once

#include "gdiplus/codecs/common/IndexedRows.h"

#include <vector>

namespace Gdiplus::codecs {

constexpr ARGB OpaqueGray(BYTE level) { return kOpaqueBlack | (ARGB{level} << 16) | (ARGB{level} << 8) | level; }

// The gray level of sample value index at the depth: evenly spaced from 0 to
// 255, as PNG scales samples (exact for depths 1, 2, 4 and 8).
constexpr BYTE GrayLevel(unsigned index, int depth) { return static_cast<BYTE>(index * 255u / ((1u << depth) - 1u)); }

// The 2^depth opaque grays for samples of depth bits (1, 2, 4 or 8).
std::vector<ARGB> GrayRampPalette(int depth);

// The sample depth whose ramp the palette's colours are, alpha aside, or 0
// when the palette is no ramp (entry count must be exactly 2^depth).
int GrayRampDepth(const std::vector<ARGB>& palette);

}  // namespace Gdiplus::codecs
