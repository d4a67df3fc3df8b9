#include "gdiplus/codecs/BmpHeader.h"

#include "gdiplus/codecs/BmpLayout.h"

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

// The OS/2 1.x header: 16-bit sizes, rows always bottom up, 3-byte palette entries.
void ReadCoreHeader(const BYTE* header, BmpInfo& info) {
  info.width = ReadU16(header + 4);
  info.height = ReadU16(header + 6);
  info.bitCount = ReadU16(header + 10);
  info.compression = kCompressionRgb;
  info.paletteEntryBytes = 3;
}

// Headers of 16 bytes and more; fields past a short header's end count as 0.
Status ReadInfoHeader(const BYTE* header, std::uint32_t headerSize, BmpInfo& info, std::uint32_t& coloursUsed) {
  info.width = ReadI32(header + 4);
  const std::int32_t storedHeight = ReadI32(header + 8);
  info.bitCount = ReadU16(header + 14);
  info.compression = headerSize >= 20 ? ReadU32(header + 16) : kCompressionRgb;
  coloursUsed = headerSize >= 36 ? ReadU32(header + 32) : 0;
  info.paletteEntryBytes = 4;

  // OS/2 2.x reuses codes 3 and 4 for Huffman and RLE24, which nobody reads.
  if (IsOs2Header(headerSize) && info.compression >= kCompressionBitFields) return UnknownImageFormat;

  if (storedHeight == std::numeric_limits<std::int32_t>::min()) return UnknownImageFormat;
  info.topDown = storedHeight < 0;
  info.height = info.topDown ? -storedHeight : storedHeight;
  return Ok;
}

// Bit-field masks sit in the header from 52 bytes on, else right after it.
Status ReadMasks(FileBytes file, BmpInfo& info, std::size_t& masksBytes) {
  masksBytes = 0;
  const bool bitFields = info.compression == kCompressionBitFields || info.compression == kCompressionAlphaBitFields;
  if (!bitFields) return Ok;
  const std::size_t headerEnd = kFileHeaderSize + info.headerSize;
  const BYTE* at = file.data() + kFileHeaderSize + kInfoHeaderSize;
  bool hasAlpha = info.headerSize >= kV3HeaderSize;
  if (info.headerSize == kInfoHeaderSize) {
    hasAlpha = info.compression == kCompressionAlphaBitFields;
    masksBytes = hasAlpha ? 16 : 12;
    if (file.size() < headerEnd + masksBytes) return UnknownImageFormat;
  }
  info.hasMasks = true;
  info.masks.red = ReadU32(at);
  info.masks.green = ReadU32(at + 4);
  info.masks.blue = ReadU32(at + 8);
  info.masks.alpha = hasAlpha ? ReadU32(at + 12) : 0;
  return Ok;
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

Status ReadBmpInfo(FileBytes file, BmpInfo& info) {
  if (file.size() < kFileHeaderSize + 4 || !IsBmp(file)) return UnknownImageFormat;
  BmpInfo read;
  read.pixelOffset = ReadU32(file.data() + 10);
  read.headerSize = ReadU32(file.data() + kFileHeaderSize);
  if (!IsKnownHeaderSize(read.headerSize) || file.size() < kFileHeaderSize + read.headerSize) return UnknownImageFormat;

  const BYTE* header = file.data() + kFileHeaderSize;
  std::uint32_t coloursUsed = 0;
  if (read.headerSize == kCoreHeaderSize) {
    ReadCoreHeader(header, read);
  } else if (const Status status = ReadInfoHeader(header, read.headerSize, read, coloursUsed); status != Ok) {
    return status;
  }
  if (read.width <= 0 || read.height <= 0) return UnknownImageFormat;

  std::size_t masksBytes = 0;
  if (const Status status = ReadMasks(file, read, masksBytes); status != Ok) return status;

  read.paletteOffset = kFileHeaderSize + read.headerSize + masksBytes;
  if (read.pixelOffset < read.paletteOffset || read.pixelOffset > file.size()) return UnknownImageFormat;
  SizePalette(read, coloursUsed);
  info = read;
  return Ok;
}

}  // namespace Gdiplus::codecs::bmp
