// Row filtering for the PNG writer: the adaptive choice per row (the filter
// whose output has the smallest sum of absolute values, read as signed
// bytes), as PNG encoders usually do for truecolour and 8-bit gray rows.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <cstddef>
#include <vector>

namespace Gdiplus::codecs {

enum class PngFilterType : BYTE { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

class AdaptiveRowFilter {
 public:
  AdaptiveRowFilter(std::size_t rowBytes, std::size_t bytesPerPixel);

  // Writes the chosen filter type and the filtered row (1 + rowBytes bytes)
  // to out. prior is the unfiltered row above, all zero for the first row.
  void Filter(const BYTE* row, const BYTE* prior, BYTE* out);

 private:
  std::size_t rowBytes_;
  std::size_t bytesPerPixel_;
  std::vector<BYTE> candidates_;  // Sub, Up, Average and Paeth rows
};

}  // namespace Gdiplus::codecs
