// Typed records of the engine's own property items (PropertyTags.h) and of
// the items an animation's frames carry, and the one place their values
// are laid out. The engine's codecs and the imaging module both meet these
// items: the codecs in the engine's item store, the imaging module through
// the property-item calls. Each layout has one encoder, which gives the
// item's type and bytes, and one decoder, which refuses an item of another
// type or too short for its layout.
//
// The numeric values are in the machine's byte order, as the property
// calls carry every numeric value; a list's lengths are little-endian.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Gdiplus {

// An item's value as the property calls carry it.
struct RecordValue {
  WORD type;
  std::vector<BYTE> bytes;
};

// PropertyTagFramePlacement, LONG[4]: where a frame lies on its animation's
// screen, and the screen's size. Values past the fourth are not read.
struct FramePlacement {
  std::uint32_t left;
  std::uint32_t top;
  std::uint32_t screenWidth;
  std::uint32_t screenHeight;
  bool operator==(const FramePlacement&) const = default;
};
RecordValue EncodeFramePlacement(const FramePlacement& placement);
std::optional<FramePlacement> DecodeFramePlacement(WORD type, std::span<const BYTE> value);

// PropertyTagCropOrigin, LONG[2]: the source column and row of a crop's
// first pixel.
struct CropOrigin {
  std::int32_t left;
  std::int32_t top;
  bool operator==(const CropOrigin&) const = default;
};
RecordValue EncodeCropOrigin(const CropOrigin& origin);
std::optional<CropOrigin> DecodeCropOrigin(WORD type, std::span<const BYTE> value);

// PropertyTagFrameDelay, LONG: hundredths of a second.
RecordValue EncodeFrameDelay(std::uint32_t delay);
std::optional<std::uint32_t> DecodeFrameDelay(WORD type, std::span<const BYTE> value);

// PropertyTagFrameDisposal, one BYTE, numbered as GIF numbers them.
constexpr BYTE kDisposalUnspecified = 0;
constexpr BYTE kDisposalLeaveInPlace = 1;
RecordValue EncodeFrameDisposal(BYTE disposal);
std::optional<BYTE> DecodeFrameDisposal(WORD type, std::span<const BYTE> value);

// PropertyTagFrameLocalPalette, one BYTE: whether the frame's palette is a
// colour table of its own.
RecordValue EncodeFrameLocalPalette(bool local);
std::optional<bool> DecodeFrameLocalPalette(WORD type, std::span<const BYTE> value);

// PropertyTagLoopCount, SHORT: how often the animation plays, 0 for ever.
RecordValue EncodeLoopCount(std::uint16_t loops);
std::optional<std::uint16_t> DecodeLoopCount(WORD type, std::span<const BYTE> value);

// PropertyTagGlobalPalette, BYTE: RGB triples, here as opaque colours. At
// least one triple; a partial triple at the end and triples past 256 are
// not read.
RecordValue EncodeGlobalPalette(std::span<const ARGB> colours);
std::optional<std::vector<ARGB>> DecodeGlobalPalette(WORD type, std::span<const BYTE> value);

// PropertyTagIndexBackground, one BYTE.
RecordValue EncodeBackgroundIndex(BYTE index);
std::optional<BYTE> DecodeBackgroundIndex(WORD type, std::span<const BYTE> value);

// The items that place a frame of an animation and tell how it is shown,
// each present when the bitmap has a well-formed item of it.
struct FrameRecord {
  std::optional<FramePlacement> placement;
  std::optional<std::uint32_t> delay;
  std::optional<BYTE> disposal;
  std::optional<bool> localPalette;
  bool operator==(const FrameRecord&) const = default;
};

// The list values (UNDEFINED): a run of entries, each a 32-bit length and
// that many bytes. The decoders read the entries up to the first that runs
// past the value's end, and their entries point into the value.
using ListEntries = std::vector<std::span<const BYTE>>;
RecordValue EncodeList(std::span<const std::span<const BYTE>> entries);
std::optional<ListEntries> DecodeList(WORD type, std::span<const BYTE> value);

// PropertyTagGifApplicationExtensions: an extension's sub-blocks as stored,
// the identifier's first and the terminator included, and whether it comes
// after the first frame's image data. An empty entry is not read.
struct GifApplicationExtension {
  bool afterImage;
  std::span<const BYTE> subBlocks;
};
RecordValue EncodeGifApplicationExtensions(std::span<const GifApplicationExtension> extensions);
std::optional<std::vector<GifApplicationExtension>> DecodeGifApplicationExtensions(WORD type,
                                                                                   std::span<const BYTE> value);

// PropertyTagPngChunks: a chunk kept as it is, its place among the
// chunks that PNG orders (0 before PLTE, 1 before the image data, 2 after
// it), its type's 4 letters and its data. An entry shorter than the place
// and the type is not read.
struct KeptPngChunk {
  BYTE place;
  std::array<BYTE, 4> letters;
  std::span<const BYTE> data;
};
RecordValue EncodePngChunks(std::span<const KeptPngChunk> chunks);
std::optional<std::vector<KeptPngChunk>> DecodePngChunks(WORD type, std::span<const BYTE> value);

}  // namespace Gdiplus
