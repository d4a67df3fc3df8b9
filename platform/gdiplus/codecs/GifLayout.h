// The block structure of a GIF file, walked and checked before any pixel is
// decoded: the screen, its one frame, the frame's colour table and
// transparency, and the comments and application extensions around it.
// Every block and sub-block is checked against the file's end.
#pragma once

#include "gdiplus/codecs/Codecs.h"
#include "gdiplus/codecs/Refusal.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Gdiplus::codecs::gif {

struct ColourTable {
  std::size_t offset = 0;  // of the first RGB triple
  std::size_t count = 0;   // 0 when absent
};

constexpr BYTE kCommentLabel = 0xFE;
constexpr BYTE kApplicationLabel = 0xFF;

// A comment or application extension: its sub-blocks as stored, from the
// first size byte through the terminator.
struct KeptExtension {
  BYTE label = 0;
  bool afterImage = false;
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct GifLayout {
  INT screenWidth = 0;
  INT screenHeight = 0;
  unsigned backgroundIndex = 0;
  ColourTable globalTable;

  INT frameLeft = 0;
  INT frameTop = 0;
  INT frameWidth = 0;
  INT frameHeight = 0;
  bool interlaced = false;
  ColourTable localTable;
  bool hasTransparency = false;
  unsigned transparentIndex = 0;

  std::vector<KeptExtension> extensions;  // in file order, the first 1024
};

// None and layout filled for a well-formed file of exactly one frame with a
// non-empty screen and frame and an LZW code size of 2 to 8 bits; else why
// not (more than one frame, truncated or malformed blocks, no frame).
Refusal ReadGifLayout(FileBytes file, GifLayout& layout);

}  // namespace Gdiplus::codecs::gif
