// The BMP file layout that the reader and the writer share: header sizes,
// compression codes and row sizes.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <cstddef>
#include <cstdint>

namespace Gdiplus::codecs::bmp {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;      // OS/2 1.x
constexpr std::uint32_t kOs2ShortHeaderSize = 16;  // OS/2 2.x, cut short
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV2HeaderSize = 52;   // colour masks
constexpr std::uint32_t kV3HeaderSize = 56;   // and an alpha mask
constexpr std::uint32_t kOs2HeaderSize = 64;  // OS/2 2.x, whole
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;

enum Compression : std::uint32_t {
  kCompressionRgb = 0,
  kCompressionRle8 = 1,
  kCompressionRle4 = 2,
  kCompressionBitFields = 3,  // OS/2 2.x: Huffman 1D
  kCompressionJpeg = 4,       // OS/2 2.x: RLE24
  kCompressionPng = 5,
  kCompressionAlphaBitFields = 6,
};

// The colour space tags of a V5 header that say "sRGB" and "a profile
// embedded in the file".
constexpr std::uint32_t kColourSpaceSrgb = 0x73524742;
constexpr std::uint32_t kColourSpaceEmbedded = 0x4D424544;
constexpr std::uint32_t kColourSpaceLinked = 0x4C494E4B;

// Where an info header holds the density, and a V5 header its colour space
// and profile (the profile's offset counts from the header's start).
constexpr std::size_t kPixelsPerMetreAt = 24;
constexpr std::size_t kColourSpaceAt = 56;
// The type, end points and gamma values.
constexpr std::size_t kColourSpaceBytes = 52;
constexpr std::size_t kIntentAt = 108;
constexpr std::size_t kProfileOffsetAt = 112;
constexpr std::size_t kProfileSizeAt = 116;
// Rendering intent "pictures" (perceptual).
constexpr std::uint32_t kIntentImages = 4;
// 96 dots an inch, in pixels a metre.
constexpr std::int32_t kPixelsPerMetre96Dpi = 3780;

// Bytes of one stored row: whole 32-bit words.
constexpr std::int64_t RowBytes(std::int64_t width, unsigned bitsPerPixel) {
  return ((width * bitsPerPixel + 31) / 32) * 4;
}

}  // namespace Gdiplus::codecs::bmp
