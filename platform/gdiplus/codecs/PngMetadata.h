// What a PNG file holds beside its pixels, as property items, and back: the
// colour chunks (iCCP, sRGB, gAMA, cHRM, sBIT, bKGD), pHYs, text (tEXt,
// zTXt, iTXt, XMP among them), eXIf and every unknown ancillary chunk that
// is safe to copy, as the PNG rules let an editor keep them. tIME records
// the last change, so a file that had one gets the time of the save. Other
// chunks (unknown ones not safe to copy, hIST, sPLT, oFFs and the like)
// describe the old pixels and are dropped.
#pragma once

#include "gdiplus/PropertyItems.h"
#include "gdiplus/codecs/Codecs.h"
#include "gdiplus/codecs/PngChunks.h"

#include <array>
#include <ctime>
#include <vector>

namespace Gdiplus::codecs {

// Reads the chunks of a file that libpng has decoded whole. A chunk whose
// CRC is wrong, or whose content cannot be read, is left out (as libpng
// leaves it), and of a chunk that may appear once the first counts.
// Throws std::bad_alloc when memory runs out.
void ReadPngMetadata(FileBytes file, PropertyItems& items);

struct PngChunk {
  std::array<BYTE, 4> type;
  std::vector<BYTE> data;
};

// The chunks to write around PLTE and the image data.
struct PngMetadataChunks {
  std::vector<PngChunk> beforePalette;
  std::vector<PngChunk> beforeData;
  std::vector<PngChunk> afterData;
};

// The chunks for a file of this header and palette (entries, 0 for none)
// from the bitmap's items; a chunk that does not fit the file's colour type
// or depth is left out. now is the time of the save, for tIME. Throws
// std::bad_alloc when memory runs out.
PngMetadataChunks PlanPngMetadata(const PropertyItems& items, const PngHeader& header, std::size_t paletteEntries,
                                  std::time_t now);

}  // namespace Gdiplus::codecs
