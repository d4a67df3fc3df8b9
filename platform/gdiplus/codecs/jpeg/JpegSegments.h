// What a trim does with each APPn and COM segment of a JPEG file and with
// the bytes after its end; the one place of that rule:
//
// - Read into the picture's items and written anew from them: JFIF (the
//   source's version and density), EXIF (sizes and orientation patched,
//   thumbnail removed), XMP (the main packet's sizes patched) and its extension, the ICC
//   profile, Photoshop resources (without their thumbnail), comments.
// - Copied byte for byte, in the file's order: every other APPn segment,
//   whether the engine knows it or not (vendor segments, FLIR, FlashPix
//   but its previews). The Adobe APP14 segment is copied with the colour
//   transform the written file uses, and dropped where the written file
//   has another number of components than the source (CMYK written as
//   RGB), as any transform would misstate the data.
// - Dropped, as they hold pictures of the untrimmed image: JFIF extension
//   thumbnails (JFXX), the multi-picture index (MPF) and the secondary
//   images it points at, FlashPix preview streams (the screen nail, a
//   preview stored without contents list).
// - The bytes after the end-of-image marker are written after the new one,
//   unchanged, less the secondary images the multi-picture index points at.
#pragma once

#include "gdiplus/codecs/common/Codecs.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Gdiplus::codecs {

enum class SegmentRole {
  Read,     // read into an item of its own and written from it, or libjpeg's (tables, frame)
  Copied,   // kept as it is
  Dropped,  // holds a picture of the untrimmed image
};

// Sorts the segments of one file, given in file order: a FlashPix stream
// is known by the contents list before it.
class SegmentRule {
 public:
  SegmentRole RoleOf(int code, std::span<const BYTE> payload);

 private:
  std::vector<bool> previewStreams_;  // of the last FlashPix contents list
};

// A segment as the copy list (PropertyTagJpegSegments) holds it: its
// marker code and its bytes after the length field.
struct CopiedSegment {
  BYTE code;
  std::span<const BYTE> payload;
};
std::vector<BYTE> EncodeCopiedSegment(BYTE code, std::span<const BYTE> payload);
std::vector<CopiedSegment> CopiedSegmentsOf(const PropertyItems& items);

// The Adobe segment as the written file needs it (components: 3 for a
// colour file, 1 for a gray one), or empty when it has no place there.
// sourceComponents is what the source file had.
std::vector<BYTE> AdobeSegmentFor(std::span<const BYTE> payload, int sourceComponents, int components);
bool IsAdobeSegment(const CopiedSegment& segment);

// Photoshop image resources without the thumbnail resources (0x0409,
// 0x040C); every other resource byte for byte, and from a resource that
// cannot be read on, the rest as it is.
std::vector<BYTE> PhotoshopWithoutThumbnail(std::span<const BYTE> resources);

// The bytes after the first end-of-image marker that follows the file's
// scans, less the secondary images of its multi-picture index, if any;
// empty when there are none, the file has no such marker, or they are
// more than maxBytes (so that a huge trailer is never copied).
std::vector<BYTE> TrailerOf(FileBytes file, std::size_t maxBytes);

}  // namespace Gdiplus::codecs
