// What a JPEG file holds beside its pixels, as property items, and back:
// JFIF version and density, EXIF, XMP (with its extension), the ICC
// profile, Photoshop resources (IPTC), comments, the segments that go back
// as they are and the bytes after the end (JpegSegments.h says which), and
// the quantisation tables and sampling factors that make the file's
// quality.
//
// The libjpeg calls follow JpegErrors.h: the functions that call libjpeg
// own no objects with destructors; what needs memory of its own (the
// updated EXIF block) is planned beforehand.
#pragma once

#include "gdiplus/GpBitmap.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/jpeg/JpegSegments.h"

#include <jpeglib.h>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace Gdiplus::codecs {

// After jpeg_start_decompress: the items of the file's segments before its
// first scan (read from file, in one pass), of its JFIF density, tables and
// sampling (as libjpeg read them). colour tells whether the picture decoded
// to RGB, else to gray; a profile of another colour space (CMYK, when the
// inks were converted) no longer describes the pixels and is not kept.
// The segments' metadata is kept in file order while it fits in
// maxMetadataBytes. Calls no libjpeg function; throws std::bad_alloc when
// memory runs out.
void ReadJpegMetadata(FileBytes file, const jpeg_decompress_struct& cinfo, bool colour, std::size_t maxMetadataBytes,
                      PropertyItems& items);

// What the encoder writes beside the pixels, planned from the bitmap's
// items before libjpeg runs; the segments that go as they are are read
// from the items as they are written.
struct JpegWritePlan {
  // Moved, never copied: copied segments may point into adobe.
  JpegWritePlan() = default;
  JpegWritePlan(const JpegWritePlan&) = delete;
  JpegWritePlan& operator=(const JpegWritePlan&) = delete;
  JpegWritePlan(JpegWritePlan&&) = default;
  JpegWritePlan& operator=(JpegWritePlan&&) = default;
  ~JpegWritePlan() = default;

  const PropertyItems* items = nullptr;
  bool writeJfif = true;
  UINT8 densityUnit = 0;
  UINT16 xDensity = 1;
  UINT16 yDensity = 1;
  std::optional<std::array<UINT8, 2>> jfifVersion;  // else libjpeg's
  // The source's quantisation tables, luminance and chrominance; else the
  // encoder's default quality.
  std::optional<std::array<unsigned int, 64>> luminance;
  std::optional<std::array<unsigned int, 64>> chrominance;
  // Horizontal and vertical factors of the three colour components, when
  // the source had a layout libjpeg can write.
  std::optional<std::array<int, 6>> sampling;
  std::vector<BYTE> exif;             // the updated block, when it fits a segment
  std::vector<BYTE> xmp;              // the packet with the new size
  std::vector<BYTE> photoshop;        // the resources without their thumbnail
  std::span<const BYTE> profile;      // when it is of the written colour space
  std::vector<CopiedSegment> copied;  // in file order, pointing into the items or adobe
  std::vector<BYTE> adobe;            // the Adobe segment with the written file's transform
  std::span<const BYTE> trailer;      // after the end of the image
};

// Throws std::bad_alloc when memory runs out.
JpegWritePlan PlanJpegMetadata(const GpBitmap& bitmap, bool colour);

// After jpeg_set_defaults: density, tables and sampling. May jump.
void ApplyJpegPlan(jpeg_compress_struct& cinfo, const JpegWritePlan& plan, int defaultQuality);
// After jpeg_start_compress: the segments, in the order readers look for
// them. May jump.
void WriteJpegMarkers(jpeg_compress_struct& cinfo, const JpegWritePlan& plan);
// After the file is written: the source's bytes after its end.
void AppendJpegTrailer(const JpegWritePlan& plan, std::vector<BYTE>& file);

}  // namespace Gdiplus::codecs
