// Reading and checking the headers of a BMP file: where the palette and the
// pixels are, how large the image is and how its pixels are stored. Nothing
// here trusts the file: every offset and count is checked against its size.
#pragma once

#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/Refusal.h"

#include <cstddef>
#include <cstdint>

namespace Gdiplus::codecs::bmp {

struct ChannelMasks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  std::uint32_t alpha = 0;
};

struct BmpInfo {
  std::uint32_t headerSize = 0;
  INT width = 0;
  INT height = 0;        // rows, always positive
  bool topDown = false;  // the first stored row is the top row
  unsigned bitCount = 0;
  std::uint32_t compression = 0;
  bool hasMasks = false;  // masks were given (bit-field compression)
  ChannelMasks masks;
  std::size_t paletteOffset = 0;
  std::size_t paletteEntryBytes = 4;
  std::size_t paletteCount = 0;  // entries present in the file, at most 2^bitCount and 256
  std::size_t pixelOffset = 0;
};

// None and info filled, or why the headers do not describe an image this
// reader can place inside the file.
Refusal ReadBmpInfo(FileBytes file, BmpInfo& info);

}  // namespace Gdiplus::codecs::bmp
