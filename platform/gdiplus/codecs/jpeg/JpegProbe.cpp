// The size of a JPEG file's bitmap from its frame header, found by walking
// the segments before it: one component becomes gray indices of a byte
// each, more four bytes a pixel.
#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/common/Codecs.h"

namespace Gdiplus::codecs {
namespace {

// The start-of-frame markers: C0 to CF but for C4 (DHT), C8 (reserved)
// and CC (DAC).
bool IsStartOfFrame(BYTE code) { return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC; }

}  // namespace

std::optional<ImageExtent> ProbeJpeg(FileBytes head) {
  if (!IsJpeg(head)) return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= head.size()) {
    if (head[at] != 0xFF) return std::nullopt;
    const BYTE code = head[at + 1];
    if (code == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = ReadU16BE(&head[at + 2]);
    if (IsStartOfFrame(code)) {
      if (at + 10 > head.size()) return std::nullopt;
      const int bits = head[at + 9] == 1 ? 8 : 32;
      return ImageExtent{ReadU16BE(&head[at + 7]), ReadU16BE(&head[at + 5]), bits};
    }
    if (code == 0xDA || code == 0xD9) return std::nullopt;  // scan data or the end before any frame header
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace Gdiplus::codecs
