#include "gdiplus/codecs/jpeg/JpegScanRows.h"

#include "gdiplus/codecs/jpeg/JpegMarkers.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Gdiplus::codecs {

namespace {

using jpeg_marker::kEndOfImage;
using jpeg_marker::kMarker;
using jpeg_marker::kStuffed;

// Codes this long or shorter are found with one look-up.
constexpr int kLookBits = 12;
constexpr int kLongestCode = 16;

// Zero bytes after the data: enough that decoding one coding unit past
// the end reads nothing beyond them (at most 10 blocks of 64 codes of
// 16 + 15 bits).
constexpr std::size_t kPadding = 4096;

constexpr int kCoefficients = 64;
constexpr int kEndsBlock = 1 << 11;

// The coded bits, read from the top of a 64-bit window that holds at
// least 32 of them after Fill.
class BitBuffer {
 public:
  explicit BitBuffer(const BYTE* bytes) : start_(bytes), next_(bytes) {}

  void Fill() {
    if (held_ >= 32) return;
    std::uint32_t word = 0;
    std::memcpy(&word, next_, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    window_ |= std::uint64_t{word} << (32 - held_);
    held_ += 32;
    next_ += sizeof word;
  }
  std::uint64_t Window() const { return window_; }
  void Skip(int bits) {
    window_ <<= bits;
    held_ -= bits;
  }
  std::uint64_t Position() const {
    return static_cast<std::uint64_t>(next_ - start_) * 8 - static_cast<unsigned>(held_);
  }

 private:
  const BYTE* start_;
  const BYTE* next_;
  std::uint64_t window_ = 0;
  int held_ = 0;
};

}  // namespace

struct ScanRows::Table {
  std::array<std::uint16_t, 1 << kLookBits> fast{};  // code length << 8 | symbol; 0 for a longer code
  // For AC codes: the bits of code and value, then how far it moves along
  // the block (6 bits on) and whether it ends the block (bit 11); 0 for a
  // longer code.
  std::array<std::uint16_t, 1 << kLookBits> skip{};
  std::array<std::int32_t, kLongestCode + 2> maxCode{};  // the largest code of each length, -1 for none
  std::array<std::int32_t, kLongestCode + 1> offset{};   // added to a code of a length to index symbols
  std::array<BYTE, 256> symbols{};
  std::array<std::uint16_t, 256> code{};  // the code of each symbol, for coding DC values
  std::array<BYTE, 256> length{};         // 0: the symbol has no code

  // The table's codes as the format makes them from the counts of codes
  // of each length; false for a table no decoder accepts.
  bool Build(const JHUFF_TBL& from) {
    std::array<BYTE, 257> sizes{};
    std::size_t count = 0;
    for (int bits = 1; bits <= kLongestCode; ++bits) {
      for (int i = 0; i < from.bits[bits]; ++i) {
        if (count >= 256) return false;
        sizes[count++] = static_cast<BYTE>(bits);
      }
    }
    std::copy(from.huffval, from.huffval + 256, symbols.begin());
    maxCode.fill(-1);
    std::uint32_t next = 0;
    std::size_t at = 0;
    for (int bits = 1; bits <= kLongestCode; ++bits) {
      offset[bits] = static_cast<std::int32_t>(at) - static_cast<std::int32_t>(next);
      for (; at < count && sizes[at] == bits; ++at, ++next) {
        if (next >= (1u << bits)) return false;
        const BYTE symbol = symbols[at];
        code[symbol] = static_cast<std::uint16_t>(next);
        length[symbol] = static_cast<BYTE>(bits);
        if (bits <= kLookBits) {
          const std::uint32_t first = next << (kLookBits - bits);
          for (std::uint32_t i = 0; i < (1u << (kLookBits - bits)); ++i) {
            fast[first + i] = static_cast<std::uint16_t>(bits << 8 | symbol);
            skip[first + i] = SkipOf(bits, symbol);
          }
        }
      }
      if (at > 0 && sizes[at - 1] == bits) maxCode[bits] = static_cast<std::int32_t>(next) - 1;
      next <<= 1;
    }
    maxCode[kLongestCode + 1] = 0x7FFFFFFF;
    return true;
  }

  static std::uint16_t SkipOf(int length, int symbol) {
    const int run = symbol >> 4;
    const int size = symbol & 15;
    if (size == 0 && run != 15) return static_cast<std::uint16_t>(length | kEndsBlock);
    return static_cast<std::uint16_t>((length + size) | (run + 1) << 6);
  }

  // The code at the top of window (at least 16 valid bits): its length
  // and symbol, or length 0 for no code.
  std::pair<int, int> Decode(std::uint64_t window) const {
    const std::uint16_t hit = fast[window >> (64 - kLookBits)];
    if (hit != 0) return {hit >> 8, hit & 0xFF};
    for (int bits = kLookBits + 1; bits <= kLongestCode; ++bits) {
      const auto value = static_cast<std::int32_t>(window >> (64 - bits));
      if (value <= maxCode[bits]) {
        const std::int32_t index = value + offset[bits];
        return {bits, symbols[static_cast<std::size_t>(index)]};
      }
    }
    return {0, 0};
  }
};

namespace {

// 64 bits from bit at of bytes, the first one at the top; at least 57 are
// the data's.
std::uint64_t Window(const BYTE* bytes, std::uint64_t at) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes + (at >> 3), sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word << (at & 7);
}

// The extra bits of a value of category size, as a signed difference.
int Extend(std::uint32_t bits, int size) {
  return bits < (1u << (size - 1)) ? static_cast<int>(bits) - (1 << size) + 1 : static_cast<int>(bits);
}

std::uint32_t TopBits(std::uint64_t window, int skip, int count) {
  return count == 0 ? 0 : static_cast<std::uint32_t>((window << skip) >> (64 - count));
}

// Takes the zero bytes after 0xFF out of the coded data from data on, up
// to the marker that ends it; nullopt unless that marker is the end of
// the image (a restart marker here means a scan this does not cut).
std::optional<std::vector<BYTE>> Unstuff(FileBytes file, std::size_t data) {
  std::vector<BYTE> out;
  out.reserve(file.size() - data + kPadding);
  const BYTE* const bytes = file.data();
  std::size_t at = data;
  for (;;) {
    const void* found = std::memchr(bytes + at, kMarker, file.size() - at);
    if (found == nullptr) return std::nullopt;
    const auto marker = static_cast<std::size_t>(static_cast<const BYTE*>(found) - bytes);
    out.insert(out.end(), bytes + at, bytes + marker);
    at = marker + 1;
    if (at >= file.size()) return std::nullopt;
    // Fill bytes (0xFF after 0xFF): libjpeg's fast path reads them as a
    // marker that ends the data, its slow path skips them, and which one
    // runs depends on where its buffer stands, so only the one-thread
    // decode can tell what they mean.
    if (bytes[at] == kMarker) return std::nullopt;
    if (bytes[at] == kStuffed) {
      out.push_back(kMarker);
      ++at;
      continue;
    }
    if (bytes[at] != kEndOfImage) return std::nullopt;
    return out;
  }
}

// Writes bits, putting a zero byte after each 0xFF.
class BitWriter {
 public:
  explicit BitWriter(std::vector<BYTE>& out) : out_(out) {}

  void Put(std::uint32_t value, int count) {
    pending_ = (pending_ << count) | value;
    held_ += count;
    while (held_ >= 8) {
      held_ -= 8;
      Byte(static_cast<BYTE>(pending_ >> held_));
    }
    pending_ &= (std::uint64_t{1} << held_) - 1;
  }

  // Bits from to end of bytes.
  void Copy(const BYTE* bytes, std::uint64_t from, std::uint64_t end) {
    for (; from < end && (from & 7) != 0; ++from) Put(TopBits(Window(bytes, from), 0, 1), 1);
    const std::uint64_t wholeEnd = from + ((end - from) & ~std::uint64_t{7});
    for (std::uint64_t at = from; at < wholeEnd; at += 8) {
      const BYTE byte = bytes[at >> 3];
      pending_ = (pending_ << 8) | byte;
      Byte(static_cast<BYTE>(pending_ >> held_));
      pending_ &= (std::uint64_t{1} << held_) - 1;
    }
    if (wholeEnd < end) {
      const int rest = static_cast<int>(end - wholeEnd);
      Put(TopBits(Window(bytes, wholeEnd), 0, rest), rest);
    }
  }

  // One bits up to a whole byte, as the end of a scan is padded.
  void Finish() {
    if (held_ > 0) Put((1u << (8 - held_)) - 1, 8 - held_);
  }

 private:
  void Byte(BYTE byte) {
    out_.push_back(byte);
    if (byte == kMarker) out_.push_back(kStuffed);
  }

  std::vector<BYTE>& out_;
  std::uint64_t pending_ = 0;
  int held_ = 0;
};

}  // namespace

std::optional<ScanRows> ScanRows::Prepare(FileBytes file, std::size_t data, const jpeg_decompress_struct& header) {
  if (header.restart_interval != 0 || header.arith_code || header.progressive_mode) return std::nullopt;
  if (header.comps_in_scan < 1 || header.blocks_in_MCU < 1 || header.blocks_in_MCU > D_MAX_BLOCKS_IN_MCU) {
    return std::nullopt;
  }
  ScanRows rows;
  std::optional<std::vector<BYTE>> bits = Unstuff(file, data);
  if (!bits) return std::nullopt;
  rows.bits_ = std::move(*bits);
  rows.dataBits_ = std::uint64_t{rows.bits_.size()} * 8;
  rows.bits_.resize(rows.bits_.size() + kPadding, 0);
  rows.unitsPerRow_ = header.MCUs_per_row;
  rows.starts_.resize(std::size_t{header.MCU_rows_in_scan} + 1);
  for (int block = 0; block < header.blocks_in_MCU; ++block)
    rows.blockComponent_.push_back(header.MCU_membership[block]);
  for (int c = 0; c < header.comps_in_scan; ++c) {
    const jpeg_component_info& component = *header.cur_comp_info[c];
    const JHUFF_TBL* dc = header.dc_huff_tbl_ptrs[component.dc_tbl_no];
    const JHUFF_TBL* ac = header.ac_huff_tbl_ptrs[component.ac_tbl_no];
    if (dc == nullptr || ac == nullptr) return std::nullopt;
    auto dcTable = std::make_shared<Table>();
    auto acTable = std::make_shared<Table>();
    if (!dcTable->Build(*dc) || !acTable->Build(*ac)) return std::nullopt;
    rows.dcTables_.push_back(std::move(dcTable));
    rows.acTables_.push_back(std::move(acTable));
  }
  return rows;
}

bool ScanRows::Walk(const std::function<void(std::size_t rowsDone)>& rowsDone) {
  BitBuffer bits(bits_.data());
  std::array<int, MAX_COMPS_IN_SCAN> dc{};
  const std::size_t blocks = blockComponent_.size();
  std::array<const Table*, D_MAX_BLOCKS_IN_MCU> dcOf{};
  std::array<const Table*, D_MAX_BLOCKS_IN_MCU> acOf{};
  for (std::size_t block = 0; block < blocks; ++block) {
    dcOf[block] = dcTables_[static_cast<std::size_t>(blockComponent_[block])].get();
    acOf[block] = acTables_[static_cast<std::size_t>(blockComponent_[block])].get();
  }
  starts_.front() = ScanRowStart{};
  for (std::size_t row = 0; row + 1 < starts_.size(); ++row) {
    for (std::size_t unit = 0; unit < unitsPerRow_; ++unit) {
      for (std::size_t block = 0; block < blocks; ++block) {
        bits.Fill();
        const auto [dcLength, size] = dcOf[block]->Decode(bits.Window());
        if (dcLength == 0 || size > 15) return false;
        int& prediction = dc[static_cast<std::size_t>(blockComponent_[block])];
        if (size != 0 &&
            __builtin_add_overflow(prediction, Extend(TopBits(bits.Window(), dcLength, size), size), &prediction)) {
          return false;  // libjpeg refuses such a DC value
        }
        bits.Skip(dcLength + size);
        const Table& ac = *acOf[block];
        for (int k = 1; k < kCoefficients;) {
          bits.Fill();
          std::uint16_t step = ac.skip[bits.Window() >> (64 - kLookBits)];
          if (step == 0) {
            const auto [length, symbol] = ac.Decode(bits.Window());
            if (length == 0) return false;
            step = Table::SkipOf(length, symbol);
          }
          bits.Skip(step & 63);
          if ((step & kEndsBlock) != 0) break;
          k += step >> 6;
        }
      }
      if (bits.Position() > dataBits_) return false;
    }
    starts_[row + 1].bit = bits.Position();
    starts_[row + 1].dc = dc;
    if (row + 2 == starts_.size() && (bits.Position() + 7) / 8 != dataBits_ / 8) {
      return false;  // bytes after the last unit: the one-thread decode tells whether they are stray
    }
    rowsDone(row + 1);
  }
  return true;
}

bool ScanRows::AppendRows(std::size_t first, std::size_t end, std::vector<BYTE>& out) const {
  const BYTE* const bytes = bits_.data();
  const ScanRowStart& start = starts_[first];
  BitWriter writer(out);
  std::uint64_t at = start.bit;
  // The first unit, its first DC value of each component coded whole.
  std::array<bool, MAX_COMPS_IN_SCAN> coded{};
  for (const int blockComponent : blockComponent_) {
    const auto component = static_cast<std::size_t>(blockComponent);
    const std::uint64_t window = Window(bytes, at);
    const auto [dcLength, size] = dcTables_[component]->Decode(window);
    if (dcLength == 0 || size > 15) return false;
    const std::uint64_t acStart = at + static_cast<std::uint64_t>(dcLength + size);
    if (coded[component]) {
      writer.Copy(bytes, at, acStart);
    } else {
      coded[component] = true;
      int value = start.dc[component];
      if (size != 0 && __builtin_add_overflow(value, Extend(TopBits(window, dcLength, size), size), &value)) {
        return false;
      }
      const auto magnitude = static_cast<std::uint64_t>(value < 0 ? -std::int64_t{value} : std::int64_t{value});
      const int category = static_cast<int>(std::bit_width(magnitude));
      const Table& table = *dcTables_[component];
      if (category > 15 || table.length[static_cast<std::size_t>(category)] == 0) return false;
      writer.Put(table.code[static_cast<std::size_t>(category)], table.length[static_cast<std::size_t>(category)]);
      if (category != 0) {
        const auto extra = static_cast<std::uint32_t>(value < 0 ? value + (1 << category) - 1 : value);
        writer.Put(extra & ((1u << category) - 1), category);
      }
    }
    at = acStart;
    const Table& ac = *acTables_[component];
    for (int k = 1; k < kCoefficients; ++k) {
      const auto [length, symbol] = ac.Decode(Window(bytes, at));
      if (length == 0) return false;
      const int run = symbol >> 4;
      const int bitsOfValue = symbol & 15;
      at += static_cast<std::uint64_t>(length + bitsOfValue);
      if (bitsOfValue != 0) {
        k += run;
      } else if (run == 15) {
        k += 15;
      } else {
        break;
      }
    }
    writer.Copy(bytes, acStart, at);
  }
  // Rows of one unit end where its first unit does.
  const std::uint64_t stop = starts_[end].bit;
  if (at > stop) return false;
  writer.Copy(bytes, at, stop);
  writer.Finish();
  return true;
}

}  // namespace Gdiplus::codecs
