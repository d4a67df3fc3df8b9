// A forward reader over a file's bytes whose every read checks the bytes
// are there: a read past the end fails and leaves the position where it was,
// so no caller can take bytes it did not check.
#pragma once

#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/common/Codecs.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Gdiplus::codecs {

class ByteReader {
 public:
  explicit ByteReader(FileBytes bytes, std::size_t position = 0)
      : bytes_(bytes), position_(position <= bytes.size() ? position : bytes.size()) {}

  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return bytes_.size() - position_; }

  // The next count bytes, or an empty optional when fewer remain.
  std::optional<FileBytes> Take(std::size_t count) {
    if (count > Remaining()) return std::nullopt;
    const FileBytes taken = bytes_.subspan(position_, count);
    position_ += count;
    return taken;
  }

  bool Skip(std::size_t count) { return Take(count).has_value(); }

  std::optional<BYTE> U8() {
    const auto taken = Take(1);
    return taken ? std::optional<BYTE>((*taken)[0]) : std::nullopt;
  }
  std::optional<std::uint16_t> U16LE() {
    const auto taken = Take(2);
    return taken ? std::optional<std::uint16_t>(ReadU16LE(taken->data())) : std::nullopt;
  }
  std::optional<std::uint32_t> U32LE() {
    const auto taken = Take(4);
    return taken ? std::optional<std::uint32_t>(ReadU32LE(taken->data())) : std::nullopt;
  }
  std::optional<std::uint32_t> U32BE() {
    const auto taken = Take(4);
    return taken ? std::optional<std::uint32_t>(ReadU32BE(taken->data())) : std::nullopt;
  }

 private:
  FileBytes bytes_;
  std::size_t position_;
};

}  // namespace Gdiplus::codecs
