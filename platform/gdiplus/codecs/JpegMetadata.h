// What a JPEG file holds beside its pixels, as property items, and back:
// JFIF density, EXIF, XMP (with its extension), the ICC profile, Photoshop
// resources (IPTC), comments, and the quantisation tables and sampling
// factors that make the file's quality. Multi-picture data (MPF) points at
// byte offsets of the old file and is not kept.
//
// The libjpeg calls follow JpegErrors.h: the functions that call libjpeg
// own no objects with destructors; what they write is planned beforehand.
#pragma once

#include "gdiplus/GpBitmap.h"

#include <jpeglib.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace Gdiplus::codecs {

// Before jpeg_read_header: keeps the markers that hold metadata.
void KeepMetadataMarkers(jpeg_decompress_struct& cinfo);

// After jpeg_start_decompress: the items of the file's markers, tables and
// sampling. colour tells whether the picture decoded to RGB, else to gray;
// a profile of another colour space (CMYK, when the inks were converted)
// no longer describes the pixels and is not kept. Calls no libjpeg
// function; throws std::bad_alloc when memory runs out.
void ReadJpegMetadata(const jpeg_decompress_struct& cinfo, bool colour, PropertyItems& items);

// What the encoder writes beside the pixels, planned from the bitmap's
// items before libjpeg runs.
struct JpegWritePlan {
  bool writeJfif = true;
  UINT8 densityUnit = 0;
  UINT16 xDensity = 1;
  UINT16 yDensity = 1;
  // The source's quantisation tables, luminance and chrominance; else the
  // encoder's default quality.
  std::optional<std::array<unsigned int, 64>> luminance;
  std::optional<std::array<unsigned int, 64>> chrominance;
  // Horizontal and vertical factors of the three colour components, when
  // the source had a layout libjpeg can write.
  std::optional<std::array<int, 6>> sampling;
  std::vector<BYTE> profile;
  std::vector<std::pair<int, std::vector<BYTE>>> markers;  // code and payload, in file order
};

// Throws std::bad_alloc when memory runs out.
JpegWritePlan PlanJpegMetadata(const GpBitmap& bitmap, bool colour);

// After jpeg_set_defaults: density, tables and sampling. May jump.
void ApplyJpegPlan(jpeg_compress_struct& cinfo, const JpegWritePlan& plan, int defaultQuality);
// After jpeg_start_compress: the markers and the profile. May jump.
void WriteJpegMarkers(jpeg_compress_struct& cinfo, const JpegWritePlan& plan);

}  // namespace Gdiplus::codecs
