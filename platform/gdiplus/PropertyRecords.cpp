/*
 * Converts typed values to the type and bytes of a property item and back. Fixed groups of numbers
 * go through one pair of templates that copy them as they lie in memory, and single bytes through
 * a reader that insists on the exact length. Values of varying length are framed as entries with a
 * length in front; the GIF and PNG forms add their own leading bytes inside such entries and
 * decode through the same list reader. A decoder answers nullopt for a value it refuses as a
 * whole, while a bad entry within a list costs only that entry or the rest of the list. No state
 * is kept between calls.
 */
#include "gdiplus/PropertyRecords.h"

#include <algorithm>
#include <cstring>

namespace Gdiplus {
namespace {

// Bounds what DecodeGlobalPalette allocates, however long the value is.
constexpr std::size_t kMaxPaletteEntries = 256;
constexpr std::size_t kListLengthBytes = 4;
constexpr std::size_t kGifPlaceBytes = 1;
// The place byte and the four letters that precede a chunk's data in its entry.
constexpr std::size_t kPngPlaceAndTypeBytes = 5;

// count numeric values of the machine's byte order, when the value has the
// type and holds that many; values past them are not read.
template <typename Number, std::size_t count>
std::optional<std::array<Number, count>> NumbersOf(WORD wanted, WORD type, std::span<const BYTE> value) {
  // The size is a minimum: for four 32-bit numbers 15 bytes are refused, while 20 pass and the
  // last 4 are ignored. The bytes are copied out, as a span of bytes need not be aligned for
  // Number.
  if (type != wanted || value.size() < count * sizeof(Number)) return std::nullopt;
  std::array<Number, count> numbers;
  std::memcpy(numbers.data(), value.data(), sizeof numbers);
  return numbers;
}

template <typename Number, std::size_t count>
RecordValue NumbersValue(WORD type, const std::array<Number, count>& numbers) {
  // The parentheses make a vector of that many bytes; braces would make one byte holding the
  // number.
  RecordValue value{type, std::vector<BYTE>(sizeof numbers)};
  std::memcpy(value.bytes.data(), numbers.data(), sizeof numbers);
  return value;
}

// The one byte of a value of this type, and no more.
std::optional<BYTE> OneByteOf(WORD wanted, WORD type, std::span<const BYTE> value) {
  // Unlike NumbersOf this wants the exact size, so a value of two bytes is refused and not cut to
  // its first.
  if (type != wanted || value.size() != 1) return std::nullopt;
  return value[0];
}

void AppendLength(std::vector<BYTE>& list, std::size_t length) {
  // Shifting puts the low byte first on any machine: 300 is written as 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) list.push_back(static_cast<BYTE>(length >> shift));
}

// Appends one entry made of the parts, one after the other.
void AppendEntry(std::vector<BYTE>& list, std::initializer_list<std::span<const BYTE>> parts) {
  // The length stands ahead of the parts, so they are summed before anything is appended. It does
  // not count its own four bytes, and an entry with no bytes is just four zeros.
  std::size_t length = 0;
  for (const auto& part : parts) length += part.size();
  AppendLength(list, length);
  for (const auto& part : parts) list.insert(list.end(), part.begin(), part.end());
}

}  // namespace

RecordValue EncodeFramePlacement(const FramePlacement& placement) {
  // The order here must match the indexes DecodeFramePlacement reads; all four have the same type,
  // so the compiler would not notice a swap.
  return NumbersValue(PropertyTagTypeLong, std::array<std::uint32_t, 4>{placement.left, placement.top,
                                                                        placement.screenWidth, placement.screenHeight});
}

std::optional<FramePlacement> DecodeFramePlacement(WORD type, std::span<const BYTE> value) {
  const auto fields = NumbersOf<std::uint32_t, 4>(PropertyTagTypeLong, type, value);
  if (!fields) return std::nullopt;
  return FramePlacement{(*fields)[0], (*fields)[1], (*fields)[2], (*fields)[3]};
}

RecordValue EncodeCropOrigin(const CropOrigin& origin) {
  // The numbers are signed though the item's type is LONG; the bits are copied unchanged, so -1
  // comes back as -1.
  return NumbersValue(PropertyTagTypeLong, std::array<std::int32_t, 2>{origin.left, origin.top});
}

std::optional<CropOrigin> DecodeCropOrigin(WORD type, std::span<const BYTE> value) {
  const auto fields = NumbersOf<std::int32_t, 2>(PropertyTagTypeLong, type, value);
  if (!fields) return std::nullopt;
  return CropOrigin{(*fields)[0], (*fields)[1]};
}

RecordValue EncodeFrameDelay(std::uint32_t delay) {
  return NumbersValue(PropertyTagTypeLong, std::array<std::uint32_t, 1>{delay});
}

std::optional<std::uint32_t> DecodeFrameDelay(WORD type, std::span<const BYTE> value) {
  const auto delay = NumbersOf<std::uint32_t, 1>(PropertyTagTypeLong, type, value);
  return delay ? std::optional<std::uint32_t>((*delay)[0]) : std::nullopt;
}

RecordValue EncodeFrameDisposal(BYTE disposal) { return RecordValue{PropertyTagTypeByte, {disposal}}; }

std::optional<BYTE> DecodeFrameDisposal(WORD type, std::span<const BYTE> value) {
  return OneByteOf(PropertyTagTypeByte, type, value);
}

RecordValue EncodeFrameLocalPalette(bool local) {
  return RecordValue{PropertyTagTypeByte, {static_cast<BYTE>(local ? 1 : 0)}};
}

std::optional<bool> DecodeFrameLocalPalette(WORD type, std::span<const BYTE> value) {
  const auto local = OneByteOf(PropertyTagTypeByte, type, value);
  // The condition asks whether there was a byte, not what it holds: a stored 0 gives an optional
  // holding false, and only a refused value gives an empty one. Any byte but 0 counts as true.
  return local ? std::optional<bool>(*local != 0) : std::nullopt;
}

RecordValue EncodeLoopCount(std::uint16_t loops) {
  return NumbersValue(PropertyTagTypeShort, std::array<std::uint16_t, 1>{loops});
}

std::optional<std::uint16_t> DecodeLoopCount(WORD type, std::span<const BYTE> value) {
  const auto loops = NumbersOf<std::uint16_t, 1>(PropertyTagTypeShort, type, value);
  return loops ? std::optional<std::uint16_t>((*loops)[0]) : std::nullopt;
}

RecordValue EncodeGlobalPalette(std::span<const ARGB> colours) {
  RecordValue value{PropertyTagTypeByte, {}};
  // Three bytes a colour, red first; the alpha is dropped. 0x80102030 is stored as 10 20 30 and
  // decodes to 0xFF102030.
  value.bytes.reserve(colours.size() * 3);
  for (const ARGB colour : colours) {
    value.bytes.insert(value.bytes.end(),
                       {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour)});
  }
  return value;
}

std::optional<std::vector<ARGB>> DecodeGlobalPalette(WORD type, std::span<const BYTE> value) {
  if (type != PropertyTagTypeByte || value.size() < 3) return std::nullopt;
  // The division drops a partial triple: 8 bytes give 2 colours. 800 bytes hold 266 triples, of
  // which 256 are read.
  std::vector<ARGB> colours(std::min(value.size() / 3, kMaxPaletteEntries));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const BYTE* rgb = value.data() + i * 3;
    colours[i] = 0xFF000000u | (ARGB{rgb[0]} << 16) | (ARGB{rgb[1]} << 8) | rgb[2];
  }
  return colours;
}

RecordValue EncodeBackgroundIndex(BYTE index) { return RecordValue{PropertyTagTypeByte, {index}}; }

std::optional<BYTE> DecodeBackgroundIndex(WORD type, std::span<const BYTE> value) {
  return OneByteOf(PropertyTagTypeByte, type, value);
}

RecordValue EncodeList(std::span<const std::span<const BYTE>> entries) {
  RecordValue value{PropertyTagTypeUndefined, {}};
  // With no entries the value is empty, which DecodeList reads back as an empty list and not as a
  // refusal.
  for (const std::span<const BYTE> entry : entries) AppendEntry(value.bytes, {entry});
  return value;
}

std::optional<ListEntries> DecodeList(WORD type, std::span<const BYTE> value) {
  if (type != PropertyTagTypeUndefined) return std::nullopt;
  ListEntries entries;
  // Each turn takes at least the four length bytes off the front, so the loop ends even on a run
  // of empty entries. One to three bytes left over are ignored.
  while (value.size() >= kListLengthBytes) {
    const std::size_t length =
        std::size_t{value[0]} | std::size_t{value[1]} << 8 | std::size_t{value[2]} << 16 | std::size_t{value[3]} << 24;
    value = value.subspan(kListLengthBytes);
    // The length bytes are already cut off, so this compares with what really follows them. For 02
    // 00 00 00 AA BB 09 00 00 00 CC the first entry is AA BB; the next claims 9 bytes where 1 is
    // left, so reading stops and the one entry is returned.
    if (length > value.size()) break;
    entries.push_back(value.first(length));
    value = value.subspan(length);
  }
  return entries;
}

RecordValue EncodeGifApplicationExtensions(std::span<const GifApplicationExtension> extensions) {
  RecordValue value{PropertyTagTypeUndefined, {}};
  for (const GifApplicationExtension& extension : extensions) {
    // A local byte is enough, as AppendEntry copies the parts into the list before it returns.
    const BYTE place = extension.afterImage ? 1 : 0;
    AppendEntry(value.bytes, {std::span(&place, kGifPlaceBytes), extension.subBlocks});
  }
  return value;
}

std::optional<std::vector<GifApplicationExtension>> DecodeGifApplicationExtensions(WORD type,
                                                                                   std::span<const BYTE> value) {
  const auto entries = DecodeList(type, value);
  if (!entries) return std::nullopt;
  std::vector<GifApplicationExtension> extensions;
  for (const std::span<const BYTE> entry : *entries) {
    // Without a place byte there is nothing to read; only this entry is skipped and those after it
    // still count.
    if (entry.size() < kGifPlaceBytes) continue;
    // Only 1 means after the image; any other place byte reads as before it. The sub-blocks may be
    // empty.
    extensions.push_back(GifApplicationExtension{entry[0] == 1, entry.subspan(kGifPlaceBytes)});
  }
  return extensions;
}

RecordValue EncodePngChunks(std::span<const KeptPngChunk> chunks) {
  RecordValue value{PropertyTagTypeUndefined, {}};
  for (const KeptPngChunk& chunk : chunks)
    AppendEntry(value.bytes, {std::span(&chunk.place, 1), chunk.letters, chunk.data});
  return value;
}

std::optional<std::vector<KeptPngChunk>> DecodePngChunks(WORD type, std::span<const BYTE> value) {
  const auto entries = DecodeList(type, value);
  if (!entries) return std::nullopt;
  std::vector<KeptPngChunk> chunks;
  for (const std::span<const BYTE> entry : *entries) {
    // An entry of exactly 5 bytes passes and gives a chunk with empty data.
    if (entry.size() < kPngPlaceAndTypeBytes) continue;
    KeptPngChunk chunk{entry[0], {}, entry.subspan(kPngPlaceAndTypeBytes)};
    // The letters start after the place byte, at index 1. They are copied into the chunk, while
    // its data remains a view of the value passed in, which must therefore outlive the chunks.
    std::copy_n(entry.begin() + 1, chunk.letters.size(), chunk.letters.begin());
    chunks.push_back(chunk);
  }
  return chunks;
}

}  // namespace Gdiplus
