// Reversing the row filters of PNG image data, as a reader must before it
// has pixels. Sub, Average and Paeth depend on the pixel before, so they
// run pixel by pixel, with the bytes of a pixel side by side in vector
// registers where the machine has them; Up runs over whole rows.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <cstddef>

namespace Gdiplus::codecs {

// Writes the unfiltered row of rowBytes bytes to out: filtered is the row
// as stored after its filter type byte type, prior the unfiltered row
// above (all zero for the first row), bytesPerPixel the distance to the
// byte a filter looks back at (at least 1). out must not overlap prior or
// filtered. False for a filter type that does not exist.
bool UnfilterRow(BYTE type, const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t rowBytes,
                 std::size_t bytesPerPixel);

}  // namespace Gdiplus::codecs
