// What a GIF file holds beside its pictures, as property items, and back:
// its comments, its loop count, and its other application extensions byte
// for byte (XMP among them, whose data relies on the exact sub-blocks it
// was stored in).
#pragma once

#include "gdiplus/PropertyItems.h"
#include "gdiplus/codecs/gif/GifLayout.h"

#include <gif_lib.h>

namespace Gdiplus::codecs::gif {

// The comments and application extensions the layout kept, as long as
// they fit in maxMetadataBytes together; those after are dropped.
void ReadGifMetadata(FileBytes file, const GifLayout& layout, std::size_t maxMetadataBytes, PropertyItems& items);

// True when the bitmap's items give the file extensions to write.
bool HasGifExtensions(const PropertyItems& items);

// Writes the extensions that go before the frames (the loop count and the
// comments among them) or after them; false when giflib fails.
bool PutGifExtensions(GifFileType* file, const PropertyItems& items, bool afterImage);

}  // namespace Gdiplus::codecs::gif
