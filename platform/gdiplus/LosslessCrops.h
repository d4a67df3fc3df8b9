// Crops saved from their file's coded data. A bitmap decoded from a file
// whose codec can write crops so (JPEG) remembers that file; a crop tells
// the engine where its first pixel lay in its source (the CropOrigin
// item), and the engine checks that the crop's pixels are exactly those of
// such a decoded bitmap there, unchanged since the decode. While the crop
// stays unchanged, a save of it in that format writes it from the file,
// read again and found to be the very version decoded; otherwise, and
// whenever anything does not fit, the crop is coded anew as any bitmap.
//
// The pixels are compared byte for byte once, when the crop tells its
// origin (the source is still there then); from then on, unchanged is
// told by the bitmaps' pixel generations (GpBitmap.h): every lock for
// writing and every new palette counts, so no later write goes unseen and
// no digest of the pixels is needed.
#pragma once

#include "gdiplus/FileOrigin.h"
#include "gdiplus/PropertyRecords.h"
#include "gdiplus/codecs/common/Codecs.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gdiplus::engine {

struct Codec;
struct ImageRecord;

// The file a bitmap was decoded from, its coding grid, and the bitmap's
// pixel generation just after the decode.
struct CodedSource {
  const Codec* codec = nullptr;
  std::string path;
  FileIdentity identity;
  int gridWidth = 0;
  int gridHeight = 0;
  std::uint64_t coefficientBytes = 0;
  std::uint64_t generation = 0;
};

// A bitmap found to be a rectangle of a coded source's pixels, from column
// left and row top, with its own pixel generation when it was found.
struct CodedCrop {
  std::shared_ptr<const CodedSource> source;
  INT left = 0;
  INT top = 0;
  std::uint64_t generation = 0;
};

// After a decode: remembers the file of a still image whose codec writes
// crops from coded data; grid is the codec's reading of the file's header.
void NoteCodedSource(ImageRecord& record, const Codec& codec, const FileOrigin& origin,
                     const std::optional<codecs::CropGrid>& grid);

// What a CropOrigin item tells of crop: it becomes a coded crop when a
// decoded bitmap holds exactly its pixels at that place on its grid, and
// forgets any earlier one otherwise.
void NoteCropOrigin(ImageRecord& crop, const CropOrigin& origin);

// For a save of record with codec: the file written from the source's
// coded data, true, its blocks laid out in the pixel memory kept from the
// bitmap deleted before the save (so call it before that is given back); false when the bitmap is no unchanged coded
// crop for that codec or the file no longer is the version decoded (out is then empty, and the bitmap is to be coded
// anew).
bool EncodeCodedCrop(const ImageRecord& record, const Codec& codec, const EngineLimits& limits, std::vector<BYTE>& out);

}  // namespace Gdiplus::engine
