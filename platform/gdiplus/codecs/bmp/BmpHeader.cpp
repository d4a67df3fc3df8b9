#include "gdiplus/codecs/bmp/BmpHeader.h"

#include "gdiplus/codecs/bmp/BmpLayout.h"
#include "gdiplus/codecs/common/ByteReader.h"

#include <algorithm>
#include <limits>

namespace Gdiplus::codecs::bmp {
namespace {

bool IsKnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case kCoreHeaderSize:
    case kOs2ShortHeaderSize:
    case kInfoHeaderSize:
    case kV2HeaderSize:
    case kV3HeaderSize:
    case kOs2HeaderSize:
    case kV4HeaderSize:
    case kV5HeaderSize:
      return true;
    default:
      return false;
  }
}

bool IsOs2Header(std::uint32_t size) { return size == kOs2ShortHeaderSize || size == kOs2HeaderSize; }

// The OS/2 1.x header: 16-bit sizes, rows always bottom up, 3-byte palette
// entries. header holds the whole header.
void ReadCoreHeader(FileBytes header, BmpInfo& info) {
  info.width = ReadU16LE(&header[4]);
  info.height = ReadU16LE(&header[6]);
  info.bitCount = ReadU16LE(&header[10]);
  info.compression = kCompressionRgb;
  info.paletteEntryBytes = 3;
}

// Headers of 16 bytes and more; fields past a short header's end count as 0.
Refusal ReadInfoHeader(FileBytes header, BmpInfo& info, std::uint32_t& coloursUsed) {
  const std::size_t size = header.size();
  const auto storedWidth = static_cast<std::int32_t>(ReadU32LE(&header[4]));
  const auto storedHeight = static_cast<std::int32_t>(ReadU32LE(&header[8]));
  info.bitCount = ReadU16LE(&header[14]);
  info.compression = size >= 20 ? ReadU32LE(&header[16]) : kCompressionRgb;
  coloursUsed = size >= 36 ? ReadU32LE(&header[32]) : 0;
  info.paletteEntryBytes = 4;

  // OS/2 2.x reuses codes 3 and 4 for Huffman and RLE24, which nobody reads.
  if (IsOs2Header(info.headerSize) && info.compression >= kCompressionBitFields) {
    return Refusal::UnsupportedCompression;
  }
  if (storedWidth < 0 || storedHeight == std::numeric_limits<std::int32_t>::min()) return Refusal::CorruptHeader;
  info.width = storedWidth;
  info.topDown = storedHeight < 0;
  info.height = info.topDown ? -storedHeight : storedHeight;
  return Refusal::None;
}

// Bit-field masks sit in the header from 52 bytes on, else right after it;
// reader stands at the header's end and moves past masks stored there.
Refusal ReadMasks(FileBytes header, ByteReader& reader, BmpInfo& info) {
  const bool bitFields = info.compression == kCompressionBitFields || info.compression == kCompressionAlphaBitFields;
  if (!bitFields) return Refusal::None;
  FileBytes masks = header.subspan(kInfoHeaderSize);
  bool hasAlpha = info.headerSize >= kV3HeaderSize;
  if (info.headerSize == kInfoHeaderSize) {
    hasAlpha = info.compression == kCompressionAlphaBitFields;
    const auto stored = reader.Take(hasAlpha ? 16 : 12);
    if (!stored) return Refusal::TruncatedData;
    masks = *stored;
  }
  info.hasMasks = true;
  info.masks.red = ReadU32LE(&masks[0]);
  info.masks.green = ReadU32LE(&masks[4]);
  info.masks.blue = ReadU32LE(&masks[8]);
  info.masks.alpha = hasAlpha ? ReadU32LE(&masks[12]) : 0;
  return Refusal::None;
}

// The palette lies between the headers and the pixels: no more entries than
// the bit depth can index, than 256, or than fit before the pixel offset.
void SizePalette(BmpInfo& info, std::uint32_t coloursUsed) {
  if (info.bitCount > 8) {
    info.paletteCount = 0;
    return;
  }
  const std::size_t most = std::size_t{1} << info.bitCount;
  const std::size_t declared = coloursUsed == 0 ? most : std::min<std::size_t>(coloursUsed, most);
  const std::size_t room = (info.pixelOffset - info.paletteOffset) / info.paletteEntryBytes;
  info.paletteCount = std::min(declared, room);
}

}  // namespace

Refusal ReadBmpInfo(FileBytes file, BmpInfo& info) {
  if (!IsBmp(file)) return Refusal::UnknownFormat;
  ByteReader reader(file);
  const auto fileHeader = reader.Take(kFileHeaderSize);
  const auto headerSize = reader.U32LE();
  if (!fileHeader || !headerSize) return Refusal::TruncatedData;
  if (!IsKnownHeaderSize(*headerSize)) return Refusal::CorruptHeader;
  const auto rest = reader.Take(*headerSize - 4);
  if (!rest) return Refusal::TruncatedData;
  const FileBytes header = file.subspan(kFileHeaderSize, *headerSize);

  BmpInfo read;
  read.headerSize = *headerSize;
  read.pixelOffset = ReadU32LE(&(*fileHeader)[10]);
  std::uint32_t coloursUsed = 0;
  if (read.headerSize == kCoreHeaderSize) {
    ReadCoreHeader(header, read);
  } else if (const Refusal refusal = ReadInfoHeader(header, read, coloursUsed); refusal != Refusal::None) {
    return refusal;
  }
  if (read.width == 0 || read.height == 0) return Refusal::NoPixels;
  if (const Refusal refusal = ReadMasks(header, reader, read); refusal != Refusal::None) return refusal;

  read.paletteOffset = reader.Position();
  if (read.pixelOffset < read.paletteOffset) return Refusal::CorruptHeader;
  if (read.pixelOffset > file.size()) return Refusal::TruncatedData;
  SizePalette(read, coloursUsed);
  info = read;
  return Refusal::None;
}

}  // namespace Gdiplus::codecs::bmp
