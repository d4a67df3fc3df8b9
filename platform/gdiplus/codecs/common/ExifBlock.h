// EXIF data as a TIFF block: the few values a trim changes are read and
// patched where they stand, so that everything else (maker notes, tags we
// do not know, their offsets) stays byte for byte as it was. Every read is
// checked against the block's end.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Gdiplus::codecs::exif {

// The orientation the first IFD holds, when it is one of 1 to 8.
std::optional<std::uint16_t> ReadOrientation(std::span<const BYTE> block);

struct ExifUpdate {
  std::optional<std::uint16_t> orientation;  // left as it is when absent
  std::uint32_t width = 0;                   // of the picture the block goes with
  std::uint32_t height = 0;
};

// The block with the orientation and the pixel dimensions (image width and
// height of the first IFD, pixel X and Y dimension of the EXIF IFD, where
// present) set to the update's, and without its thumbnail: the second IFD
// is unlinked, and its entries, values and image data are zeroed, and cut
// off where they end the block, except for every byte that the main
// picture's directories (first, EXIF, GPS, interoperability) or their
// values (maker notes among them) also use. Work grows with the block's
// size and its entries, N log N at worst. Empty when the block's header or
// first IFD cannot be read, as no reader could make anything of it.
std::vector<BYTE> UpdatedBlock(std::span<const BYTE> block, const ExifUpdate& update);

}  // namespace Gdiplus::codecs::exif
