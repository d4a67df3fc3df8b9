// The block structure of a GIF file, walked and checked before any pixel is
// decoded: the screen, every frame with its colour table, transparency,
// timing and disposal, the loop count, and the comments and application
// extensions around the frames. Every block and sub-block is checked
// against the file's end.
#pragma once

#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/Refusal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
  bool afterImage = false;  // after the first frame's image data
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct FrameLayout {
  INT left = 0;
  INT top = 0;
  INT width = 0;
  INT height = 0;
  bool interlaced = false;
  ColourTable localTable;
  // From the graphic control extension before the frame, if any.
  bool hasTransparency = false;
  unsigned transparentIndex = 0;
  unsigned disposal = 0;
  unsigned delay = 0;  // in hundredths of a second
};

struct GifLayout {
  INT screenWidth = 0;
  INT screenHeight = 0;
  unsigned backgroundIndex = 0;
  ColourTable globalTable;
  std::vector<FrameLayout> frames;  // at least one
  // From the first looping extension (NETSCAPE2.0 or ANIMEXTS1.0), which is
  // not among the kept extensions.
  std::optional<std::uint16_t> loopCount;
  std::vector<KeptExtension> extensions;  // in file order, the first up to the limit

  // The frame's own colour table, else the global one.
  const ColourTable& TableOf(const FrameLayout& frame) const {
    return frame.localTable.count != 0 ? frame.localTable : globalTable;
  }
};

// None and layout filled for a well-formed file of 1 to limits.maxFrames
// frames, each non-empty with an LZW code size of 2 to 8 bits, on a
// non-empty screen, keeping the first limits.maxGifExtensions extensions;
// else why not (too many frames, truncated or malformed blocks, no frame).
Refusal ReadGifLayout(FileBytes file, const EngineLimits& limits, GifLayout& layout);

}  // namespace Gdiplus::codecs::gif
