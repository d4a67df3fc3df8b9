#include "gdiplus/codecs/png/PngMetadata.h"

#include "gdiplus/EngineLimits.h"
#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/common/ByteReader.h"
#include "gdiplus/codecs/common/ExifBlock.h"
#include "gdiplus/codecs/common/MetadataBudget.h"
#include "gdiplus/codecs/common/MetadataValues.h"
#include "gdiplus/codecs/common/XmpSizes.h"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace Gdiplus::codecs {
namespace {

// PNG stores chromaticities and gamma in units of 1/100000.
constexpr std::uint32_t kPngUnit = 100000;
constexpr std::uint32_t kLargestPngValue = 0x7FFFFFFF;
constexpr std::string_view kXmpKeyword = "XML:com.adobe.xmp";
constexpr std::string_view kDefaultProfileName = "ICC profile";
constexpr std::size_t kMaxKeywordBytes = 79;
// What a kept text may inflate to when the writer checks it again: the
// most the reader lets in.
constexpr std::size_t kInflatedBytesWhenWritten = EngineLimits{}.maxInflatedMetadataBytes;
constexpr std::size_t kMetadataBytesWhenWritten = EngineLimits{}.maxMetadataBytes;
// The gamma values libpng takes: 1/6250 to 6250, in units of 1/100000.
constexpr std::uint32_t kSmallestGamma = 16;
constexpr std::uint32_t kLargestGamma = 625000000;

using MadeChunks = std::array<std::vector<PngMetadataChunks::Made>, 3>;

// The place is used directly as an index, so PngPlace's values must stay below the array's size of
// 3.
std::vector<PngMetadataChunks::Made>& At(MadeChunks& made, PngPlace place) {
  return made[static_cast<std::size_t>(place)];
}

// A chunk type as its four letters read as a big-endian number.
using ChunkType = std::uint32_t;

// The parameter admits exactly four letters and a NUL. Going through BYTE prevents sign extension,
// and widening before the shift keeps the top letter out of a sign bit. Type("IEND") gives
// 0x49454E44.
constexpr ChunkType Type(const char (&name)[5]) {
  return (ChunkType{static_cast<BYTE>(name[0])} << 24) | (ChunkType{static_cast<BYTE>(name[1])} << 16) |
         (ChunkType{static_cast<BYTE>(name[2])} << 8) | ChunkType{static_cast<BYTE>(name[3])};
}

std::array<BYTE, 4> LettersOf(ChunkType type) {
  return {static_cast<BYTE>(type >> 24), static_cast<BYTE>(type >> 16), static_cast<BYTE>(type >> 8),
          static_cast<BYTE>(type)};
}

// The chunks the PNG standard registers; of those, only the ones read
// below are kept.
constexpr ChunkType kRegistered[] = {
    Type("IHDR"), Type("PLTE"), Type("IDAT"), Type("IEND"), Type("tRNS"), Type("cHRM"), Type("gAMA"), Type("iCCP"),
    Type("sBIT"), Type("sRGB"), Type("cICP"), Type("mDCV"), Type("mDCv"), Type("cLLI"), Type("cLLi"), Type("bKGD"),
    Type("hIST"), Type("pHYs"), Type("sPLT"), Type("eXIf"), Type("tIME"), Type("tEXt"), Type("zTXt"), Type("iTXt"),
    Type("oFFs"), Type("pCAL"), Type("sCAL"), Type("sTER"), Type("gIFg"), Type("gIFx"), Type("gIFt"), Type("fRAc"),
    Type("dSIG"), Type("acTL"), Type("fcTL"), Type("fdAT"),
};

// Keeps known chunks from passing as unknown ones: gIFg has the letter case of a chunk that is
// safe to copy, but being registered and not read here it is dropped.
bool IsRegistered(ChunkType type) {
  return std::find(std::begin(kRegistered), std::end(kRegistered), type) != std::end(kRegistered);
}

// The case bits of a type's letters: bit 5 of the first set for an
// ancillary chunk, of the fourth for one that is safe to copy.
bool IsAncillary(ChunkType type) { return (type & 0x20000000u) != 0; }
// The fourth letter is the lowest byte, so 0x20 tests its case: the final t of tEXt (0x74) has the
// bit, the D of bKGD (0x44) does not.
bool IsSafeToCopy(ChunkType type) { return (type & 0x20u) != 0; }

// The letters and data are views into the file, so a FileChunk is valid only while the file's
// bytes stay in place.
struct FileChunk {
  ChunkType type;
  FileBytes letters;  // the type as stored
  FileBytes data;
  std::uint32_t crc;

  // PNG's CRC covers the type and the data but not the length; the inner call's result is the
  // starting value for the outer one.
  bool HasRightCrc() const {
    return libdeflate_crc32(libdeflate_crc32(0, letters.data(), letters.size()), data.data(), data.size()) == crc;
  }
};

// The chunks after the signature, one at a time, up to IEND or to where the
// file's structure ends.
class ChunkWalker {
 public:
  explicit ChunkWalker(FileBytes file) : reader_(file, kPngSignature.size()) {}

  // Each read is tried only if the one before it succeeded, so a set crc proves the whole chunk is
  // there. IEND also returns false, although chunk has been filled in by then.
  bool Next(FileChunk& chunk) {
    const auto length = reader_.U32BE();
    const auto type = length ? reader_.Take(4) : std::nullopt;
    const auto data = type ? reader_.Take(*length) : std::nullopt;
    const auto crc = data ? reader_.U32BE() : std::nullopt;
    if (!crc) return false;
    chunk = FileChunk{ReadU32BE(type->data()), *type, *data, *crc};
    return chunk.type != Type("IEND");
  }

 private:
  ByteReader reader_;
};

// As the unique_ptr's deleter it frees the decompressor on every way out of Inflate, including an
// exception from allocating the output.
struct DecompressorFree {
  void operator()(libdeflate_decompressor* decompressor) const noexcept { libdeflate_free_decompressor(decompressor); }
};

// The inflated zlib stream, or nothing when it is damaged or would take more
// than maxBytes.
std::optional<std::vector<BYTE>> Inflate(FileBytes stream, std::size_t maxBytes) {
  const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
  // Thrown rather than returned as nothing, so that lack of memory is not taken for a damaged
  // stream.
  if (!decompressor) throw std::bad_alloc();
  // A zlib stream does not tell its inflated size, so the first guess is four times the input, at
  // least 4096 bytes and at most maxBytes. The inner min keeps the lower bound from passing the
  // upper one, which std::clamp does not allow. A stream of 100 bytes starts with 4096, then tries
  // 16384 and so on.
  std::size_t room = std::clamp<std::size_t>(stream.size() * 4, std::min<std::size_t>(4096, maxBytes), maxBytes);
  while (true) {
    std::vector<BYTE> out(room);
    std::size_t size = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor.get(), stream.data(), stream.size(), out.data(), out.size(), &size);
    if (result == LIBDEFLATE_SUCCESS) {
      out.resize(size);
      return out;
    }
    // Only a lack of room is worth another try, which starts the stream afresh in a larger buffer.
    // Once room has reached maxBytes the stream is given up, and that ends the loop.
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room == maxBytes) return std::nullopt;
    room = std::min(room * 4, maxBytes);
  }
}

// A zlib stream of data, as the image data is compressed.
std::vector<BYTE> Deflate(std::span<const BYTE> data) { return ZlibCompress(data); }

// The keyword before the first NUL and what follows the NUL; nothing when
// there is no NUL within a keyword's length.
std::optional<std::pair<std::string_view, FileBytes>> SplitKeyword(FileBytes data) {
  // One byte more than the longest keyword, to take in its NUL: with 79 characters the NUL is at
  // index 79 and is found, with 80 it is not.
  const FileBytes head = data.first(std::min(data.size(), kMaxKeywordBytes + 1));
  const auto nul = std::find(head.begin(), head.end(), BYTE{0});
  if (nul == head.end()) return std::nullopt;
  const auto length = static_cast<std::size_t>(nul - head.begin());
  // Both parts are views into data. The keyword is empty when the NUL comes first, and the rest is
  // empty when the NUL is the last byte; callers check for these where it matters.
  return std::pair{std::string_view(reinterpret_cast<const char*>(data.data()), length), data.subspan(length + 1)};
}

// Does not check the length, so callers must compare the chunk's size before calling.
std::uint32_t Big32(FileBytes data, std::size_t at) { return ReadU32BE(data.data() + at); }

// What the reader may still keep of a file: the bound on one inflated
// item and the room left for all of them.
struct MetadataRoom {
  std::size_t maxInflatedBytes;
  MetadataBudget budget;

  // The most one item may inflate to now.
  std::size_t InflateBound() const { return std::min(maxInflatedBytes, budget.Left()); }
};

void ReadProfile(FileBytes data, MetadataRoom& room, PropertyItems& items) {
  const auto keyword = SplitKeyword(data);
  if (!keyword || keyword->first.empty() || keyword->second.empty() || keyword->second[0] != 0) return;
  const auto profile = Inflate(keyword->second.subspan(1), room.InflateBound());
  if (!profile || !room.budget.Take(profile->size())) return;
  items.Set(PropertyTagICCProfile, PropertyTagTypeByte, *profile);
  SetText(items, PropertyTagICCProfileDescriptor, keyword->first);
}

// Expects exactly 32 bytes, which the caller checks: x and y of white, red, green and blue. Each
// becomes a rational over 100000, so 31270 is stored as 31270/100000, or 0.3127. The first four
// numbers are the two white point rationals, the other twelve the six of the primaries.
void ReadChromaticities(FileBytes data, PropertyItems& items) {
  std::array<std::uint32_t, 16> pairs{};
  for (std::size_t i = 0; i < 8; ++i) {
    pairs[2 * i] = Big32(data, 4 * i);
    pairs[2 * i + 1] = kPngUnit;
  }
  SetRationals(items, PropertyTagWhitePoint, std::span(pairs).first(4));
  SetRationals(items, PropertyTagPrimaryChromaticities, std::span(pairs).subspan(4));
}

void ReadTime(FileBytes data, PropertyItems& items) {
  char text[32];
  // The date form EXIF uses. Even with every byte at its largest the text has 25 characters and a
  // NUL, which fits the buffer.
  std::snprintf(text, sizeof text, "%04u:%02u:%02u %02u:%02u:%02u", unsigned{ReadU16BE(data.data())}, data[2], data[3],
                data[4], data[5], data[6]);
  SetText(items, PropertyTagDateTime, text);
}

// An iTXt chunk that holds the XMP packet, uncompressed or inflated; false
// for any other text, or one that cannot be read.
bool ReadXmp(FileBytes data, MetadataRoom& room, PropertyItems& items) {
  const auto keyword = SplitKeyword(data);
  if (!keyword || keyword->first != kXmpKeyword || keyword->second.size() < 2) return false;
  const bool compressed = keyword->second[0] != 0;
  const auto language = SplitKeyword(keyword->second.subspan(2));
  const auto translated = language ? SplitKeyword(language->second) : std::nullopt;
  if (!translated) return false;
  if (!compressed) {
    if (!room.budget.Take(translated->second.size())) return false;
    items.Set(PropertyTagXmpPacket, PropertyTagTypeUndefined, translated->second);
    return true;
  }
  const auto packet = Inflate(translated->second, room.InflateBound());
  if (!packet || !room.budget.Take(packet->size())) return false;
  items.Set(PropertyTagXmpPacket, PropertyTagTypeUndefined, *packet);
  return true;
}

// Reads one colour, density, EXIF or time chunk into its items; false for
// a chunk of another type.
bool ReadItemChunk(const FileChunk& chunk, MetadataRoom& room, PropertyItems& items) {
  const FileBytes data = chunk.data;
  // Of a chunk that may appear once, the first that can be read counts.
  const auto first = [&](PROPID id, bool readable) { return readable && items.Find(id) == nullptr; };
  if (chunk.type == Type("iCCP")) {
    if (first(PropertyTagICCProfile, true)) ReadProfile(data, room, items);
  } else if (chunk.type == Type("sRGB")) {
    if (first(PropertyTagSRGBRenderingIntent, data.size() == 1 && data[0] <= 3)) {
      items.Set(PropertyTagSRGBRenderingIntent, PropertyTagTypeByte, data);
    }
  } else if (chunk.type == Type("gAMA")) {
    if (first(PropertyTagGamma, data.size() == 4 && Big32(data, 0) != 0)) {
      const std::array<std::uint32_t, 2> gamma{Big32(data, 0), kPngUnit};
      SetRationals(items, PropertyTagGamma, gamma);
    }
  } else if (chunk.type == Type("cHRM")) {
    if (first(PropertyTagWhitePoint, data.size() == 32)) ReadChromaticities(data, items);
  } else if (chunk.type == Type("pHYs")) {
    if (first(PropertyTagPixelPerUnitX,
              data.size() == 9 && Big32(data, 0) != 0 && Big32(data, 4) != 0 && data[8] <= 1)) {
      SetPixelsPerUnit(items, {data[8] == 1, Big32(data, 0), Big32(data, 4)});
    }
  } else if (chunk.type == Type("eXIf")) {
    if (first(PropertyTagExifBlock, !data.empty()) && room.budget.Take(data.size())) {
      items.Set(PropertyTagExifBlock, PropertyTagTypeUndefined, data);
    }
  } else if (chunk.type == Type("tIME")) {
    if (first(PropertyTagDateTime, data.size() == 7)) ReadTime(data, items);
  } else {
    return false;
  }
  return true;
}

bool IsPrintableLatin1(BYTE byte) { return (byte >= 32 && byte <= 126) || byte >= 161; }

// The PNG rules for a keyword: 1 to 79 printable Latin-1 characters, with
// no space at either end and no two spaces in a row.
bool IsKeyword(std::string_view text) {
  return !text.empty() && text.size() <= kMaxKeywordBytes && text.front() != ' ' && text.back() != ' ' &&
         text.find("  ") == std::string_view::npos &&
         std::all_of(text.begin(), text.end(), [](char c) { return IsPrintableLatin1(static_cast<BYTE>(c)); });
}

std::span<const BYTE> AsBytes(std::string_view text) {
  return {reinterpret_cast<const BYTE*>(text.data()), text.size()};
}

bool HasNul(FileBytes bytes) { return std::find(bytes.begin(), bytes.end(), BYTE{0}) != bytes.end(); }

// Well-formed UTF-8, as iTXt holds it: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool IsUtf8(FileBytes bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const BYTE lead = bytes[i];
    std::size_t length = 1;
    std::uint32_t code = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0x80) {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (bytes[i + k] & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

// A language tag of iTXt: letters, digits and hyphens (RFC 3066), or none.
bool IsLanguageTag(std::string_view tag) {
  return std::all_of(tag.begin(), tag.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// tEXt: a keyword and Latin-1 text without NUL.
bool IsValidText(FileBytes data) {
  const auto keyword = SplitKeyword(data);
  return keyword && IsKeyword(keyword->first) && !HasNul(keyword->second);
}

// Inflates compressed text to check it: within the bound on one item and
// the room left, which it takes, so that many small streams that each
// inflate to megabytes cannot make a file's check cost more than the room.
std::optional<std::vector<BYTE>> InflateToCheck(FileBytes stream, std::size_t maxInflatedBytes, MetadataBudget& room) {
  auto text = Inflate(stream, std::min(maxInflatedBytes, room.Left()));
  if (!text || !room.Take(text->size())) return std::nullopt;
  return text;
}

// zTXt: a keyword, deflate, and a stream that inflates within the bound.
bool IsValidCompressedText(FileBytes data, std::size_t maxInflatedBytes, MetadataBudget& room) {
  const auto keyword = SplitKeyword(data);
  if (!keyword || !IsKeyword(keyword->first) || keyword->second.empty() || keyword->second[0] != 0) return false;
  const auto text = InflateToCheck(keyword->second.subspan(1), maxInflatedBytes, room);
  return text && !HasNul(*text);
}

// iTXt: a keyword, a compression flag and method, a language tag, a
// translated keyword and UTF-8 text, which inflates when compressed.
bool IsValidInternationalText(FileBytes data, std::size_t maxInflatedBytes, MetadataBudget& room) {
  const auto keyword = SplitKeyword(data);
  if (!keyword || !IsKeyword(keyword->first) || keyword->second.size() < 2) return false;
  const BYTE compressed = keyword->second[0];
  if (compressed > 1 || keyword->second[1] != 0) return false;
  const FileBytes rest = keyword->second.subspan(2);
  const auto nulAfterLanguage = std::find(rest.begin(), rest.end(), BYTE{0});
  if (nulAfterLanguage == rest.end()) return false;
  const std::size_t languageBytes = static_cast<std::size_t>(nulAfterLanguage - rest.begin());
  if (!IsLanguageTag({reinterpret_cast<const char*>(rest.data()), languageBytes})) return false;
  const FileBytes afterLanguage = rest.subspan(languageBytes + 1);
  const auto nulAfterTranslation = std::find(afterLanguage.begin(), afterLanguage.end(), BYTE{0});
  if (nulAfterTranslation == afterLanguage.end()) return false;
  const auto translationBytes = static_cast<std::size_t>(nulAfterTranslation - afterLanguage.begin());
  if (!IsUtf8(afterLanguage.first(translationBytes))) return false;
  const FileBytes text = afterLanguage.subspan(translationBytes + 1);
  if (compressed == 0) return !HasNul(text) && IsUtf8(text);
  const auto inflated = InflateToCheck(text, maxInflatedBytes, room);
  return inflated && !HasNul(*inflated) && IsUtf8(*inflated);
}

// Whether a chunk kept as it is may be written as it is: its type's
// reserved bit clear (the third letter a capital), and a text chunk that
// follows the PNG rules for its kind. Another reader would warn about
// anything else, or refuse the file. Compressed text takes what it
// inflates to from room.
bool IsValidKeptChunk(ChunkType type, FileBytes data, std::size_t maxInflatedBytes, MetadataBudget& room) {
  if ((type & 0x2000u) != 0) return false;
  if (type == Type("tEXt")) return IsValidText(data);
  if (type == Type("zTXt")) return IsValidCompressedText(data, maxInflatedBytes, room);
  if (type == Type("iTXt")) return IsValidInternationalText(data, maxInflatedBytes, room);
  return true;
}

// Chunks kept as they are: text, sBIT and bKGD (checked against the new
// file when it is written), and unknown ones that are safe to copy.
bool IsKeptAsItIs(ChunkType type) {
  // These need naming because the general rule below would turn them down: all are registered, and
  // the capital last letters of sBIT and bKGD mark them as not safe to copy.
  if (type == Type("tEXt") || type == Type("zTXt") || type == Type("iTXt") || type == Type("sBIT") ||
      type == Type("bKGD")) {
    return true;
  }
  return !IsRegistered(type) && IsAncillary(type) && IsSafeToCopy(type);
}

std::vector<BYTE> Big32Bytes(std::initializer_list<std::uint32_t> values) {
  std::vector<BYTE> bytes;
  for (const std::uint32_t value : values) AppendU32BE(bytes, value);
  return bytes;
}

// A rational in PNG's units of 1/100000, when it fits.
std::optional<std::uint32_t> InPngUnits(std::uint32_t numerator, std::uint32_t denominator) {
  if (denominator == 0) return std::nullopt;
  // Worked out in double, as the product can exceed 32 bits. 1/3 becomes 33333.
  const double value = std::round(static_cast<double>(numerator) * kPngUnit / denominator);
  // Tested before the cast, because converting a double that is out of range is undefined. 30000/1
  // would be 3000000000 and gives nothing.
  if (value < 0 || value > kLargestPngValue) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// How many samples a pixel of the colour type has, as sBIT counts them.
std::size_t SignificantBitCount(PngColourType colourType) {
  switch (colourType) {
    case PngColourType::Gray:
      return 1;
    case PngColourType::GrayAlpha:
      return 2;
    case PngColourType::Rgb:
    case PngColourType::Palette:
      return 3;
    case PngColourType::Rgba:
      return 4;
  }
  return 0;
}

bool FitsSignificantBits(FileBytes data, const PngHeader& header) {
  // Palette entries have 8-bit samples whatever the depth of the indices, so a file with 4-bit
  // indices still allows up to 8 here.
  const unsigned depth = header.colourType == PngColourType::Palette ? 8 : header.bitDepth;
  return data.size() == SignificantBitCount(header.colourType) &&
         std::all_of(data.begin(), data.end(), [depth](BYTE bits) { return bits >= 1 && bits <= depth; });
}

bool FitsBackground(FileBytes data, const PngHeader& header, std::size_t paletteEntries) {
  // A palette file's background is a single index, which must name an entry of the new palette.
  if (header.colourType == PngColourType::Palette) return data.size() == 1 && data[0] < paletteEntries;
  const std::size_t samples =
      header.colourType == PngColourType::Gray || header.colourType == PngColourType::GrayAlpha ? 1 : 3;
  if (data.size() != 2 * samples) return false;
  for (std::size_t i = 0; i < samples; ++i) {
    // Samples take 16 bits at any depth, and the bits above the depth must be zero: at depth 8,
    // 0x00FF fits and 0x0100 does not.
    if (ReadU16BE(data.data() + 2 * i) >> header.bitDepth != 0) return false;
  }
  return true;
}

// Chromaticities as cHRM holds them (white point, red, green, blue, each x
// then y in units of 1/100000) that describe a colour space: every point
// inside the diagram's triangle of x, y >= 0 and x + y <= 1 with y above
// 0, and the primaries spanning a triangle, not a line.
bool AreChromaticities(std::span<const BYTE> data) {
  std::array<std::int64_t, 8> v{};
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = ReadU32BE(data.data() + 4 * i);
  for (std::size_t i = 0; i < v.size(); i += 2) {
    if (v[i + 1] == 0 || v[i] + v[i + 1] > kPngUnit) return false;
  }
  const std::int64_t area = (v[4] - v[2]) * (v[7] - v[3]) - (v[6] - v[2]) * (v[5] - v[3]);
  return area != 0;
}

// cHRM: the white point and the primaries, when both are there and fit.
std::optional<std::vector<BYTE>> ChromaticitiesChunk(const PropertyItems& items) {
  const auto white = RationalsOf(items, PropertyTagWhitePoint, 2);
  const auto primaries = RationalsOf(items, PropertyTagPrimaryChromaticities, 6);
  if (!white || !primaries) return std::nullopt;
  std::vector<BYTE> data;
  for (const auto* pairs : {&*white, &*primaries}) {
    for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
      const auto value = InPngUnits((*pairs)[i], (*pairs)[i + 1]);
      if (!value) return std::nullopt;
      AppendU32BE(data, *value);
    }
  }
  if (!AreChromaticities(data)) return std::nullopt;
  return data;
}

void MakeColourChunks(const PropertyItems& items, const PngHeader& header, MadeChunks& made) {
  const bool gray = header.colourType == PngColourType::Gray || header.colourType == PngColourType::GrayAlpha;
  const std::span<const BYTE> profile = BytesOf(items, PropertyTagICCProfile);
  const bool writesProfile = ProfileIsFor(profile, gray ? "GRAY" : "RGB ");
  if (writesProfile) {
    const std::span<const BYTE> stored = BytesOf(items, PropertyTagICCProfileDescriptor);
    const std::string_view name(reinterpret_cast<const char*>(stored.data()),
                                std::find(stored.begin(), stored.end(), BYTE{0}) - stored.begin());
    const std::span<const BYTE> keyword = AsBytes(IsKeyword(name) ? name : kDefaultProfileName);
    std::vector<BYTE> data(keyword.begin(), keyword.end());
    data.insert(data.end(), {0, 0});  // the keyword's NUL, deflate
    const std::vector<BYTE> compressed = Deflate(profile);
    data.insert(data.end(), compressed.begin(), compressed.end());
    At(made, PngPlace::BeforePalette).push_back({LettersOf(Type("iCCP")), std::move(data)});
  }
  // A file has a profile or sRGB, not both: the profile, which readers
  // that see both take first, keeps the colours as they were read.
  if (const std::span<const BYTE> intent = BytesOf(items, PropertyTagSRGBRenderingIntent);
      !writesProfile && intent.size() == 1 && intent[0] <= 3) {
    At(made, PngPlace::BeforePalette).push_back({LettersOf(Type("sRGB")), {intent[0]}});
  }
  if (const auto gamma = RationalsOf(items, PropertyTagGamma, 1)) {
    const auto value = InPngUnits((*gamma)[0], (*gamma)[1]);
    if (value && *value >= kSmallestGamma && *value <= kLargestGamma) {
      At(made, PngPlace::BeforePalette).push_back({LettersOf(Type("gAMA")), Big32Bytes({*value})});
    }
  }
  if (auto chromaticities = ChromaticitiesChunk(items)) {
    At(made, PngPlace::BeforePalette).push_back({LettersOf(Type("cHRM")), std::move(*chromaticities)});
  }
}

void MakeXmp(const PropertyItems& items, const PngHeader& header, MadeChunks& made) {
  const std::span<const BYTE> source = BytesOf(items, PropertyTagXmpPacket);
  if (source.empty() || HasNul(source) || !IsUtf8(source)) return;
  const std::vector<BYTE> packet = xmp::WithPictureSize(source, header.width, header.height);
  std::vector<BYTE> data(kXmpKeyword.begin(), kXmpKeyword.end());
  data.insert(data.end(), {0, 0, 0, 0, 0});  // the keyword's NUL, not compressed, no language, no translation
  data.insert(data.end(), packet.begin(), packet.end());
  At(made, PngPlace::BeforeData).push_back({LettersOf(Type("iTXt")), std::move(data)});
}

void MakeExif(const PropertyItems& items, const PngHeader& header, MadeChunks& made) {
  const std::span<const BYTE> block = BytesOf(items, PropertyTagExifBlock);
  if (block.empty()) return;
  // The block is not copied as it stands: the current orientation and the new file's size are
  // passed in, and an empty result means no eXIf chunk is written.
  std::vector<BYTE> updated =
      exif::UpdatedBlock(block, {ShortOf(items, PropertyTagOrientation), header.width, header.height});
  if (!updated.empty()) At(made, PngPlace::BeforeData).push_back({LettersOf(Type("eXIf")), std::move(updated)});
}

// tIME in UTC.
std::vector<BYTE> TimeChunk(std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::vector<BYTE> data;
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. The year takes two bytes,
  // high one first: 2000 is 7, 208.
  const auto year = static_cast<std::uint16_t>(utc.tm_year + 1900);
  data.push_back(static_cast<BYTE>(year >> 8));
  data.push_back(static_cast<BYTE>(year));
  for (const int part : {utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec}) {
    data.push_back(static_cast<BYTE>(part));
  }
  return data;
}

}  // namespace

void ReadPngMetadata(FileBytes file, const EngineLimits& limits, PropertyItems& items) {
  MetadataRoom room{limits.maxInflatedMetadataBytes, MetadataBudget(limits.maxMetadataBytes)};
  std::vector<KeptPngChunk> kept;
  bool keptSignificantBits = false;
  bool keptBackground = false;
  auto place = static_cast<BYTE>(PngPlace::BeforePalette);
  ChunkWalker walker(file);
  FileChunk chunk;
  while (walker.Next(chunk)) {
    if (chunk.type == Type("PLTE")) place = static_cast<BYTE>(PngPlace::BeforeData);
    if (chunk.type == Type("IDAT")) place = static_cast<BYTE>(PngPlace::AfterData);
    if (!IsAncillary(chunk.type) || !chunk.HasRightCrc()) continue;  // libpng dropped it too
    if (ReadItemChunk(chunk, room, items)) continue;
    if (chunk.type == Type("iTXt") && items.Find(PropertyTagXmpPacket) == nullptr && ReadXmp(chunk.data, room, items)) {
      continue;
    }
    if (!IsKeptAsItIs(chunk.type) || !room.budget.Take(chunk.data.size() + MetadataBudget::kEntryBytes)) continue;
    if (!IsValidKeptChunk(chunk.type, chunk.data, limits.maxInflatedMetadataBytes, room.budget)) continue;
    if (chunk.type == Type("sBIT") || chunk.type == Type("bKGD")) {
      bool& seen = chunk.type == Type("sBIT") ? keptSignificantBits : keptBackground;
      if (seen) continue;
      seen = true;
    }
    KeptPngChunk entry{place, {}, chunk.data};
    std::copy(chunk.letters.begin(), chunk.letters.end(), entry.letters.begin());
    kept.push_back(entry);
  }
  if (const auto orientation = exif::ReadOrientation(BytesOf(items, PropertyTagExifBlock))) {
    const std::array<std::uint16_t, 1> value{*orientation};
    SetShorts(items, PropertyTagOrientation, value);
  }
  if (!kept.empty()) SetRecord(items, PropertyTagPngChunks, EncodePngChunks(kept));
}

PngMetadataChunks::PngMetadataChunks(const PropertyItems& items, const PngHeader& header, std::size_t paletteEntries,
                                     std::time_t now)
    : items_(items), header_(header), paletteEntries_(paletteEntries) {
  MakeColourChunks(items, header, made_);
  if (const auto density = PixelsPerUnitOf(items);
      density && density->x <= kLargestPngValue && density->y <= kLargestPngValue) {
    std::vector<BYTE> data = Big32Bytes({density->x, density->y});
    data.push_back(density->perMetre ? 1 : 0);
    At(made_, PngPlace::BeforeData).push_back({LettersOf(Type("pHYs")), std::move(data)});
  }
  MakeExif(items, header, made_);
  MakeXmp(items, header, made_);
  if (items.Find(PropertyTagDateTime) != nullptr) {
    At(made_, PngPlace::AfterData).push_back({LettersOf(Type("tIME")), TimeChunk(now)});
  }
}

void PngMetadataChunks::Write(PngPlace place, PngFileWriter& writer) const {
  for (const Made& chunk : made_[static_cast<std::size_t>(place)]) writer.Chunk(chunk.type, chunk.data);
  // Kept chunks: sBIT and bKGD where PNG wants them and when they fit,
  // the others where the old file had them.
  const auto kept = RecordOf(items_, PropertyTagPngChunks, DecodePngChunks);
  // The reader kept no more text than inflates within this in all.
  MetadataBudget inflateRoom(kMetadataBytesWhenWritten);
  for (const KeptPngChunk& chunk : kept.value_or(std::vector<KeptPngChunk>{})) {
    const ChunkType type = ReadU32BE(chunk.letters.data());
    const FileBytes data = chunk.data;
    bool fits = IsKeptAsItIs(type) && chunk.place == static_cast<BYTE>(place);
    if (type == Type("sBIT")) fits = place == PngPlace::BeforePalette && FitsSignificantBits(data, header_);
    if (type == Type("bKGD")) fits = place == PngPlace::BeforeData && FitsBackground(data, header_, paletteEntries_);
    if (fits && IsValidKeptChunk(type, data, kInflatedBytesWhenWritten, inflateRoom)) {
      writer.Chunk(LettersOf(type), data);
    }
  }
}

}  // namespace Gdiplus::codecs
