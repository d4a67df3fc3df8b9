// What a BMP file holds beside its pixels, as property items: its density
// (0 included: unknown), the colour-space fields of a V4 or V5 header and
// the ICC profile a V5 header embeds.
#pragma once

#include "gdiplus/PropertyItems.h"
#include "gdiplus/codecs/bmp/BmpHeader.h"

namespace Gdiplus::codecs::bmp {

// A profile that lies outside the file, is of another colour space than
// RGB or is larger than maxMetadataBytes is not kept; nor are the
// colour-space fields whose linked profile's name is larger than that.
void ReadBmpMetadata(FileBytes file, const BmpInfo& info, std::size_t maxMetadataBytes, PropertyItems& items);

}  // namespace Gdiplus::codecs::bmp
