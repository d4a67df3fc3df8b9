// The size of a GIF file's screen from its header.
#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/common/Codecs.h"

namespace Gdiplus::codecs {

std::optional<ImageExtent> ProbeGif(FileBytes head) {
  if (!IsGif(head) || head.size() < 10) return std::nullopt;
  return ImageExtent{ReadU16LE(&head[6]), ReadU16LE(&head[8]), 8};
}

}  // namespace Gdiplus::codecs
