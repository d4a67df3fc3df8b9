#include "gdiplus/codecs/jpeg/JpegHuffman.h"

// The counting takes the place of libjpeg's entropy coder, whose interface
// is in libjpeg's module header: libjpeg hands each coded unit's quantised
// blocks to cinfo->entropy->encode_mcu, and that is the one function that
// the counter replaces. libjpeg-turbo installs the header with the library,
// and the interface is the same in every version of the libjpeg API.
#include <jpegint.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace Gdiplus::codecs {
namespace {

// The order in which a block's coefficients are coded (zigzag): the
// natural (row by row) index of the k-th coded coefficient.
constexpr std::array<int, 64> kZigzag{0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr int kRunOfSixteenZeros = 0xF0;
constexpr int kEndOfBlock = 0x00;
constexpr std::size_t kMaxCodeLength = 16;

// The magnitude category of a coefficient: how many bits its value takes.
int Category(int value) {
  return value == 0 ? 0 : static_cast<int>(std::bit_width(static_cast<unsigned>(std::abs(value))));
}

// The code length of every symbol of an optimal code for counts, with one
// extra symbol (index 256) of count 1 that keeps any code from being all
// ones. Pairs of the least frequent nodes are merged until one is left;
// each merge makes the codes of both nodes' symbols one bit longer. Ties go
// to the larger symbol, so the extra symbol ends up among the longest codes.
std::array<std::size_t, 257> CodeLengths(const std::array<std::uint64_t, 256>& counts) {
  std::array<std::uint64_t, 257> weight{};
  std::copy(counts.begin(), counts.end(), weight.begin());
  weight[256] = 1;
  std::array<std::size_t, 257> length{};
  std::array<int, 257> next;  // the next symbol of the same node, or -1
  next.fill(-1);
  const auto lightest = [&](int except) {
    int found = -1;
    for (int symbol = 0; symbol < 257; ++symbol) {
      if (symbol == except || weight[symbol] == 0) continue;
      if (found < 0 || weight[symbol] <= weight[found]) found = symbol;
    }
    return found;
  };
  for (;;) {
    int first = lightest(-1);
    int second = lightest(first);
    if (second < 0) break;
    weight[first] += weight[second];
    weight[second] = 0;
    // Lengthen every code of both nodes and chain the second node's
    // symbols after the first's.
    for (++length[first]; next[first] >= 0; ++length[first]) first = next[first];
    next[first] = second;
    for (++length[second]; next[second] >= 0; ++length[second]) second = next[second];
  }
  return length;
}

// Counts of the code lengths, brought down to at most 16 bits: two codes
// of the longest length give way to one a bit shorter, and a shorter code
// becomes two one bit longer, which keeps the code complete. Then the code
// of the extra symbol, one of the longest, is taken out.
std::array<std::size_t, 258> LimitedLengthCounts(const std::array<std::size_t, 257>& lengths) {
  std::array<std::size_t, 258> bits{};
  for (const std::size_t length : lengths) {
    if (length > 0) ++bits[length];
  }
  for (std::size_t i = bits.size() - 1; i > kMaxCodeLength; --i) {
    while (bits[i] > 0) {
      std::size_t j = i - 2;
      while (bits[j] == 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    }
  }
  std::size_t longest = kMaxCodeLength;
  while (bits[longest] == 0) --longest;
  bits[longest] -= 1;
  return bits;
}

std::optional<HuffmanTable> OptimalTable(const std::array<std::uint64_t, 256>& counts) {
  if (std::all_of(counts.begin(), counts.end(), [](std::uint64_t count) { return count == 0; })) return std::nullopt;
  const std::array<std::size_t, 257> lengths = CodeLengths(counts);
  const std::array<std::size_t, 258> bits = LimitedLengthCounts(lengths);
  HuffmanTable table;
  for (std::size_t i = 1; i <= kMaxCodeLength; ++i) table.bits[i] = static_cast<UINT8>(bits[i]);
  // The symbols from the shortest original code to the longest; limiting
  // the lengths kept that order.
  std::size_t at = 0;
  for (std::size_t length = 1; length < lengths.size(); ++length) {
    for (std::size_t symbol = 0; symbol < 256; ++symbol) {
      if (lengths[symbol] == length) table.values[at++] = static_cast<UINT8>(symbol);
    }
  }
  return table;
}

JHUFF_TBL* NewTable(jpeg_compress_struct& cinfo, const HuffmanTable& from) {
  JHUFF_TBL* table = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&cinfo));
  std::memcpy(table->bits, from.bits.data(), sizeof table->bits);
  std::memcpy(table->huffval, from.values.data(), sizeof table->huffval);
  table->sent_table = FALSE;
  return table;
}

}  // namespace

void HuffmanCounts::Add(const HuffmanCounts& other) {
  for (std::size_t slot = 0; slot < 2; ++slot) {
    for (std::size_t symbol = 0; symbol < 256; ++symbol) {
      dc[slot][symbol] += other.dc[slot][symbol];
      ac[slot][symbol] += other.ac[slot][symbol];
    }
  }
}

void SymbolCounter::TakeOver(jpeg_compress_struct& cinfo) {
  cinfo.client_data = this;
  cinfo.entropy->encode_mcu = CountMcu;
}

boolean SymbolCounter::CountMcu(j_compress_ptr cinfo, JBLOCKROW* blocks) {
  auto& counter = *static_cast<SymbolCounter*>(cinfo->client_data);
  for (int block = 0; block < cinfo->blocks_in_MCU; ++block) {
    const int component = cinfo->MCU_membership[block];
    const jpeg_component_info& info = *cinfo->cur_comp_info[component];
    if (info.dc_tbl_no > 1 || info.ac_tbl_no > 1) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), GenericError);
    counter.CountBlock(blocks[block][0], component, info.dc_tbl_no, info.ac_tbl_no);
  }
  return TRUE;
}

// The symbols a baseline coder writes for one block: the category of the
// DC difference, then for each nonzero AC coefficient the zeros before it
// (in runs of at most 15, longer runs as ZRL symbols) and its category,
// and an end of block after the last nonzero one.
void SymbolCounter::CountBlock(const JCOEF* block, int component, int dcTable, int acTable) {
  const int dc = block[0];
  ++counts_.dc[static_cast<std::size_t>(dcTable)][static_cast<std::size_t>(Category(dc - lastDc_[component]))];
  lastDc_[component] = dc;
  std::array<std::uint64_t, 256>& ac = counts_.ac[static_cast<std::size_t>(acTable)];
  int zeros = 0;
  for (std::size_t k = 1; k < 64; ++k) {
    const int value = block[kZigzag[k]];
    if (value == 0) {
      ++zeros;
      continue;
    }
    for (; zeros > 15; zeros -= 16) ++ac[kRunOfSixteenZeros];
    const int symbol = (zeros << 4) + Category(value);
    ++ac[static_cast<std::size_t>(symbol)];
    zeros = 0;
  }
  if (zeros > 0) ++ac[kEndOfBlock];
}

HuffmanTables OptimalTables(const HuffmanCounts& counts) {
  HuffmanTables tables;
  for (std::size_t slot = 0; slot < 2; ++slot) {
    tables.dc[slot] = OptimalTable(counts.dc[slot]);
    tables.ac[slot] = OptimalTable(counts.ac[slot]);
  }
  return tables;
}

void UseTables(jpeg_compress_struct& cinfo, const HuffmanTables& tables) {
  for (std::size_t slot = 0; slot < 2; ++slot) {
    if (tables.dc[slot]) cinfo.dc_huff_tbl_ptrs[slot] = NewTable(cinfo, *tables.dc[slot]);
    if (tables.ac[slot]) cinfo.ac_huff_tbl_ptrs[slot] = NewTable(cinfo, *tables.ac[slot]);
  }
}

}  // namespace Gdiplus::codecs
