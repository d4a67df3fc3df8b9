// The size of a PNG file's bitmap from its header chunk.
#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/common/Codecs.h"

namespace Gdiplus::codecs {

std::optional<ImageExtent> ProbePng(FileBytes head) {
  // The signature, then IHDR: length, type, width, height, depth, colour type.
  constexpr std::size_t kHeaderEnd = 8 + 8 + 10;
  if (!IsPng(head) || head.size() < kHeaderEnd) return std::nullopt;
  const BYTE depth = head[24];
  const BYTE colourType = head[25];
  const bool indexed = colourType == 3 || (colourType == 0 && depth <= 8);
  return ImageExtent{ReadU32BE(&head[16]), ReadU32BE(&head[20]), indexed ? 8 : depth == 16 ? 64 : 32};
}

}  // namespace Gdiplus::codecs
