// The size of a BMP file's bitmap from its headers: samples of up to 8 bits
// become indices of a byte each, any others four bytes a pixel.
#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/common/Codecs.h"

#include <cstdlib>

namespace Gdiplus::codecs {

std::optional<ImageExtent> ProbeBmp(FileBytes head) {
  constexpr std::size_t kInfoAt = 14;
  constexpr std::uint32_t kCoreHeaderSize = 12;
  if (!IsBmp(head) || head.size() < kInfoAt + kCoreHeaderSize) return std::nullopt;
  const std::uint32_t headerSize = ReadU32LE(&head[kInfoAt]);
  if (headerSize == kCoreHeaderSize) {
    const int bits = ReadU16LE(&head[kInfoAt + 10]) <= 8 ? 8 : 32;
    return ImageExtent{ReadU16LE(&head[kInfoAt + 4]), ReadU16LE(&head[kInfoAt + 6]), bits};
  }
  if (head.size() < kInfoAt + 16) return std::nullopt;
  const auto width = static_cast<std::int32_t>(ReadU32LE(&head[kInfoAt + 4]));
  const auto height = static_cast<std::int32_t>(ReadU32LE(&head[kInfoAt + 8]));
  const int bits = ReadU16LE(&head[kInfoAt + 14]) <= 8 ? 8 : 32;
  return ImageExtent{std::abs(std::int64_t{width}), std::abs(std::int64_t{height}), bits};
}

}  // namespace Gdiplus::codecs
