#include "gdiplus/codecs/png/DeflateJoin.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Gdiplus::codecs {
namespace {

constexpr unsigned kMaxCodeBits = 15;
constexpr int kEndOfBlock = 256;

// The stream's bits, least significant first, as deflate packs them.
class BitReader {
 public:
  explicit BitReader(std::span<const BYTE> bytes) : bytes_(bytes) {}

  // Bits read so far.
  std::size_t Position() const { return next_ * 8 - held_; }

  // The next count bits (at most 25) without taking them; zeros past the end.
  std::uint32_t Peek(unsigned count) {
    Fill();
    return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
  }
  // False when fewer than count bits are left.
  bool Skip(unsigned count) {
    Fill();
    if (count > held_) return false;
    Drop(count);
    return true;
  }
  bool Read(unsigned count, std::uint32_t& value) {
    value = Peek(count);
    return Skip(count);
  }
  // To the next byte boundary, then past bytes whole bytes.
  void SkipToByte() { Drop(held_ % 8); }
  bool SkipBytes(std::size_t bytes) {
    const std::size_t fromHeld = std::min<std::size_t>(bytes, held_ / 8);
    Drop(static_cast<unsigned>(fromHeld * 8));
    bytes -= fromHeld;
    if (bytes > bytes_.size() - next_) return false;
    next_ += bytes;
    return true;
  }

 private:
  void Fill() {
    while (held_ <= 56 && next_ < bytes_.size()) {
      buffer_ |= std::uint64_t{bytes_[next_++]} << held_;
      held_ += 8;
    }
  }
  void Drop(unsigned count) {
    buffer_ = count >= 64 ? 0 : buffer_ >> count;
    held_ -= count;
  }

  std::span<const BYTE> bytes_;
  std::size_t next_ = 0;  // the next byte to take into the buffer
  std::uint64_t buffer_ = 0;
  unsigned held_ = 0;  // bits in the buffer
};

// A canonical Huffman code, decoded through a table of the codes of up to
// kFastBits bits and, for longer ones, bit by bit.
class HuffmanCode {
 public:
  // False for lengths that give more codes than there are bit patterns.
  bool Build(std::span<const std::uint8_t> lengths) {
    counts_.fill(0);
    for (const std::uint8_t length : lengths) ++counts_[length];
    counts_[0] = 0;
    int left = 1;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
      left = 2 * left - counts_[length];
      if (left < 0) return false;
    }
    std::array<std::uint16_t, kMaxCodeBits + 2> offset{};
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) offset[length + 1] = offset[length] + counts_[length];
    std::array<std::uint16_t, kMaxCodeBits + 1> code{};
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
      code[length] = static_cast<std::uint16_t>((code[length - 1] + counts_[length - 1]) << 1);
    }
    fast_.fill(0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      const unsigned length = lengths[symbol];
      if (length == 0) continue;
      symbols_[offset[length]++] = static_cast<std::uint16_t>(symbol);
      const unsigned value = code[length]++;
      if (length > kFastBits) continue;
      // The table is indexed by the bits as they arrive, first bit lowest.
      unsigned reversed = 0;
      for (unsigned bit = 0; bit < length; ++bit) reversed |= ((value >> bit) & 1u) << (length - 1 - bit);
      for (unsigned index = reversed; index < (1u << kFastBits); index += 1u << length) {
        fast_[index] = static_cast<std::uint16_t>(symbol << 4 | length);
      }
    }
    return true;
  }

  // The next symbol, or -1 for bits that are no code (or too few bits).
  int Decode(BitReader& bits) const {
    const std::uint16_t entry = fast_[bits.Peek(kFastBits)];
    if (entry != 0) return bits.Skip(entry & 15u) ? entry >> 4 : -1;
    int code = 0;
    int first = 0;
    int index = 0;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
      std::uint32_t bit = 0;
      if (!bits.Read(1, bit)) return -1;
      code |= static_cast<int>(bit);
      const int count = counts_[length];
      if (code - count < first) return symbols_[static_cast<std::size_t>(index + code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  static constexpr unsigned kFastBits = 10;
  std::array<std::uint16_t, kMaxCodeBits + 1> counts_{};
  std::array<std::uint16_t, 288> symbols_{};
  std::array<std::uint16_t, 1u << kFastBits> fast_{};
};

constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase{1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The order in which a dynamic block gives the lengths of the code-length code.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

struct BlockCodes {
  HuffmanCode literals;  // literals, lengths and the end of the block
  HuffmanCode distances;
};

bool FixedCodes(BlockCodes& codes) {
  std::array<std::uint8_t, 288> literals{};
  for (std::size_t symbol = 0; symbol < literals.size(); ++symbol) {
    literals[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
  }
  std::array<std::uint8_t, 30> distances{};
  distances.fill(5);
  return codes.literals.Build(literals) && codes.distances.Build(distances);
}

bool DynamicCodes(BitReader& bits, BlockCodes& codes) {
  std::uint32_t literalCount = 0;
  std::uint32_t distanceCount = 0;
  std::uint32_t lengthCodeCount = 0;
  if (!bits.Read(5, literalCount) || !bits.Read(5, distanceCount) || !bits.Read(4, lengthCodeCount)) return false;
  literalCount += 257;
  distanceCount += 1;
  lengthCodeCount += 4;
  if (literalCount > 286 || distanceCount > 30) return false;

  std::array<std::uint8_t, 19> lengthCodeLengths{};
  for (std::size_t i = 0; i < lengthCodeCount; ++i) {
    std::uint32_t length = 0;
    if (!bits.Read(3, length)) return false;
    lengthCodeLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(length);
  }
  HuffmanCode lengthCode;
  if (!lengthCode.Build(lengthCodeLengths)) return false;

  std::array<std::uint8_t, 286 + 30> lengths{};
  const std::size_t total = literalCount + distanceCount;
  for (std::size_t at = 0; at < total;) {
    const int symbol = lengthCode.Decode(bits);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[at++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    std::uint32_t extra = 0;
    std::size_t times = 0;
    if (symbol == 16) {
      if (at == 0 || !bits.Read(2, extra)) return false;
      repeated = lengths[at - 1];
      times = 3 + extra;
    } else if (symbol == 17) {
      if (!bits.Read(3, extra)) return false;
      times = 3 + extra;
    } else {
      if (!bits.Read(7, extra)) return false;
      times = 11 + extra;
    }
    if (times > total - at) return false;
    for (; times > 0; --times) lengths[at++] = repeated;
  }
  if (lengths[kEndOfBlock] == 0) return false;
  const std::span<const std::uint8_t> all(lengths.data(), total);
  return codes.literals.Build(all.first(literalCount)) && codes.distances.Build(all.subspan(literalCount));
}

// Past the coded data of one block, up to and with its end-of-block code.
// output counts the bytes the stream has produced, so that no match
// reaches back before the stream's start.
bool SkipCodedData(BitReader& bits, const BlockCodes& codes, std::uint64_t& output) {
  for (;;) {
    const int symbol = codes.literals.Decode(bits);
    if (symbol < 0) return false;
    if (symbol < kEndOfBlock) {
      ++output;
      continue;
    }
    if (symbol == kEndOfBlock) return true;
    const auto lengthIndex = static_cast<std::size_t>(symbol - 257);
    if (lengthIndex >= kLengthBase.size()) return false;
    std::uint32_t extra = 0;
    if (!bits.Read(kLengthExtra[lengthIndex], extra)) return false;
    const std::uint32_t length = kLengthBase[lengthIndex] + extra;
    const int distanceIndex = codes.distances.Decode(bits);
    if (distanceIndex < 0 || static_cast<std::size_t>(distanceIndex) >= kDistanceBase.size()) return false;
    if (!bits.Read(kDistanceExtra[static_cast<std::size_t>(distanceIndex)], extra)) return false;
    const std::uint32_t distance = kDistanceBase[static_cast<std::size_t>(distanceIndex)] + extra;
    if (distance > output) return false;
    output += length;
  }
}

bool SkipStoredData(BitReader& bits, std::uint64_t& output) {
  std::uint32_t length = 0;
  std::uint32_t complement = 0;
  bits.SkipToByte();
  if (!bits.Read(16, length) || !bits.Read(16, complement)) return false;
  if ((length ^ 0xFFFFu) != complement) return false;
  output += length;
  return bits.SkipBytes(length);
}

struct LastBlock {
  std::size_t header;  // the bit that marks it final
  std::size_t end;     // the first bit after it
};

std::optional<LastBlock> FindLastBlock(std::span<const BYTE> stream) {
  BitReader bits(stream);
  BlockCodes codes;
  std::uint64_t output = 0;
  for (;;) {
    const std::size_t header = bits.Position();
    std::uint32_t final = 0;
    std::uint32_t type = 0;
    if (!bits.Read(1, final) || !bits.Read(2, type)) return std::nullopt;
    bool read = false;
    switch (type) {
      case 0:
        read = SkipStoredData(bits, output);
        break;
      case 1:
        read = FixedCodes(codes) && SkipCodedData(bits, codes, output);
        break;
      case 2:
        read = DynamicCodes(bits, codes) && SkipCodedData(bits, codes, output);
        break;
      default:
        return std::nullopt;
    }
    if (!read) return std::nullopt;
    if (final != 0) return LastBlock{header, bits.Position()};
  }
}

void ClearBit(std::vector<BYTE>& bytes, std::size_t bit) {
  bytes[bit / 8] = static_cast<BYTE>(bytes[bit / 8] & ~(1u << (bit % 8)));
}

}  // namespace

bool LeaveDeflateStreamOpen(std::vector<BYTE>& stream) {
  const std::optional<LastBlock> last = FindLastBlock(stream);
  if (!last) return false;
  ClearBit(stream, last->header);
  // The empty stored block: three zero bits (not final, stored) right after
  // the last block, zeros to the byte boundary, then its length 0 and the
  // length's complement.
  const std::size_t bytes = (last->end + 3 + 7) / 8;
  stream.resize(bytes, 0);
  for (std::size_t bit = last->end; bit < bytes * 8; ++bit) ClearBit(stream, bit);
  stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
  return true;
}

}  // namespace Gdiplus::codecs
