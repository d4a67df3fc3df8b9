#include "gdiplus/codecs/bmp/BmpRle.h"

#include "gdiplus/codecs/common/ByteReader.h"
#include "gdiplus/codecs/common/IndexedRows.h"

#include <algorithm>
#include <cstddef>

namespace Gdiplus::codecs::bmp {
namespace {

constexpr BYTE kEscape = 0;
constexpr BYTE kEndOfLine = 0;
constexpr BYTE kEndOfBitmap = 1;
constexpr BYTE kDelta = 2;

// The write position, counted from the bottom-left corner as the data counts.
class RleCanvas {
 public:
  RleCanvas(GpBitmap& bitmap, unsigned bitsPerIndex) : bitmap_(bitmap), bits_(bitsPerIndex) {}

  bool PastLastLine() const { return y_ >= bitmap_.Height(); }

  // Room for count more pixels on the current line.
  bool Fits(std::size_t count) const {
    return !PastLastLine() && count <= static_cast<std::size_t>(bitmap_.Width() - x_);
  }

  void Put(unsigned index) {
    BYTE* row = bitmap_.Row(bitmap_.Height() - 1 - y_);
    if (bits_ == 8) {
      row[x_] = static_cast<BYTE>(index);
    } else {
      BYTE& pair = row[x_ / 2];
      pair = (x_ % 2 == 0) ? static_cast<BYTE>((pair & 0x0F) | (index << 4)) : static_cast<BYTE>((pair & 0xF0) | index);
    }
    maxIndex_ = std::max(maxIndex_, index);
    ++x_;
  }

  bool EndLine() {
    if (PastLastLine()) return false;
    x_ = 0;
    ++y_;
    return true;
  }

  // A delta may land on the line just past the last (only an end may follow).
  bool Move(unsigned dx, unsigned dy) {
    if (dx > static_cast<unsigned>(bitmap_.Width() - x_) || dy > static_cast<unsigned>(bitmap_.Height() - y_)) {
      return false;
    }
    x_ += static_cast<INT>(dx);
    y_ += static_cast<INT>(dy);
    return true;
  }

  unsigned MaxIndex() const { return maxIndex_; }

 private:
  GpBitmap& bitmap_;
  unsigned bits_;
  INT x_ = 0;
  INT y_ = 0;
  unsigned maxIndex_ = 0;
};

}  // namespace

Refusal DecodeRle(FileBytes data, unsigned bitsPerIndex, GpBitmap& bitmap, unsigned& maxIndex) {
  RleCanvas canvas(bitmap, bitsPerIndex);
  ByteReader reader(data);
  while (const auto pair = reader.Take(2)) {
    const BYTE count = (*pair)[0];
    const BYTE value = (*pair)[1];
    if (count != kEscape) {
      // A run: count pixels of one byte's index (or two alternating indices in RLE4).
      if (!canvas.Fits(count)) return Refusal::CorruptData;
      for (std::size_t i = 0; i < count; ++i) canvas.Put(IndexAt(&value, i % (8 / bitsPerIndex), bitsPerIndex));
      continue;
    }
    switch (value) {
      case kEndOfLine:
        if (!canvas.EndLine()) return Refusal::CorruptData;
        break;
      case kEndOfBitmap:
        maxIndex = canvas.MaxIndex();
        return Refusal::None;
      case kDelta: {
        const auto delta = reader.Take(2);
        if (!delta) return Refusal::TruncatedData;
        if (!canvas.Move((*delta)[0], (*delta)[1])) return Refusal::CorruptData;
        break;
      }
      default: {
        // Literal pixels, padded to a whole 16-bit word.
        const std::size_t literalBytes = bitsPerIndex == 8 ? value : (value + 1u) / 2;
        const auto literal = reader.Take(literalBytes);
        if (!literal) return Refusal::TruncatedData;
        if (!canvas.Fits(value)) return Refusal::CorruptData;
        for (std::size_t i = 0; i < value; ++i) canvas.Put(IndexAt(literal->data(), i, bitsPerIndex));
        reader.Skip(literalBytes % 2);  // the padding may be missing at the end of the data
        break;
      }
    }
  }
  // Data without its end mark is whole only when every line was ended.
  if (!canvas.PastLastLine()) return Refusal::TruncatedData;
  maxIndex = canvas.MaxIndex();
  return Refusal::None;
}

}  // namespace Gdiplus::codecs::bmp
