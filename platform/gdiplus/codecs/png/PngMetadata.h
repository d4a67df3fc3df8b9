// What a PNG file holds beside its pixels, as property items, and back: the
// colour chunks (iCCP, sRGB, gAMA, cHRM, sBIT, bKGD), pHYs, text (tEXt,
// zTXt, iTXt, XMP among them), eXIf and every unknown ancillary chunk that
// is safe to copy, as the PNG rules let an editor keep them. tIME records
// the last change, so a file that had one gets the time of the save. Other
// chunks (unknown ones not safe to copy, hIST, sPLT, oFFs and the like)
// describe the old pixels and are dropped.
#pragma once

#include "gdiplus/PropertyItems.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/png/PngChunks.h"

#include <array>
#include <ctime>
#include <vector>

namespace Gdiplus::codecs {

// Reads the chunks of a file that libpng has decoded whole. A chunk whose
// CRC is wrong, or whose content cannot be read, is left out (as libpng
// leaves it), and of a chunk that may appear once the first counts; so is
// a compressed profile or text that would inflate to more than
// limits.maxInflatedMetadataBytes, and whatever no longer fits in
// limits.maxMetadataBytes with what was kept before it. Throws
// std::bad_alloc when memory runs out.
void ReadPngMetadata(FileBytes file, const EngineLimits& limits, PropertyItems& items);

// Where a chunk goes: before PLTE, between PLTE and the image data, or
// after the image data.
enum class PngPlace : BYTE { BeforePalette = 0, BeforeData = 1, AfterData = 2 };

// The metadata chunks of a file of this header and palette (entries, 0 for
// none), from the bitmap's items. A chunk that does not fit the file's
// colour type or depth is left out; now is the time of the save, for tIME.
// The chunks made anew (colour, density, EXIF, XMP, time) are made here,
// the ones kept as they are read from the items as they are written.
class PngMetadataChunks {
 public:
  // Throws std::bad_alloc when memory runs out.
  PngMetadataChunks(const PropertyItems& items, const PngHeader& header, std::size_t paletteEntries, std::time_t now);

  void Write(PngPlace place, PngFileWriter& writer) const;

  struct Made {
    std::array<BYTE, 4> type;
    std::vector<BYTE> data;
  };

 private:
  const PropertyItems& items_;
  PngHeader header_;
  std::size_t paletteEntries_;
  std::array<std::vector<Made>, 3> made_;
};

}  // namespace Gdiplus::codecs
