// Huffman tables for JPEG files written in strips (JpegEncode.cpp): the
// symbols of every strip are counted, the counts added, and one set of
// optimal tables made from the sum, so that the strips, coded apart, join
// into one file whose tables fit the whole image.
#pragma once

#include "gdiplus/codecs/jpeg/JpegErrors.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Gdiplus::codecs {

// How often each symbol of the two table slots (0: luminance or gray,
// 1: chrominance) occurs; DC symbols are 0 to 11, AC symbols 0 to 255.
struct HuffmanCounts {
  std::array<std::array<std::uint64_t, 256>, 2> dc{};
  std::array<std::array<std::uint64_t, 256>, 2> ac{};

  void Add(const HuffmanCounts& other);
};

// Counts the symbols of the blocks one compressor codes.
class SymbolCounter {
 public:
  explicit SymbolCounter(HuffmanCounts& counts) : counts_(counts) {}

  // After jpeg_start_compress: from now on cinfo hands each coded block to
  // this counter instead of its entropy coder, and writes no image data.
  void TakeOver(jpeg_compress_struct& cinfo);

 private:
  static boolean CountMcu(j_compress_ptr cinfo, JBLOCKROW* blocks);
  void CountBlock(const JCOEF* block, int component, int dcTable, int acTable);

  HuffmanCounts& counts_;
  std::array<int, MAX_COMPS_IN_SCAN> lastDc_{};
};

// One table as a DHT segment holds it: the number of codes of each length
// (bits[1] to bits[16]) and the symbols in the order of their codes.
struct HuffmanTable {
  std::array<UINT8, 17> bits{};
  std::array<UINT8, 256> values{};
};

struct HuffmanTables {
  std::array<std::optional<HuffmanTable>, 2> dc;
  std::array<std::optional<HuffmanTable>, 2> ac;
};

// The optimal tables for counts, limited to 16-bit codes, with no code of
// all ones; a slot without symbols gets no table.
HuffmanTables OptimalTables(const HuffmanCounts& counts);

// After jpeg_set_defaults: codes with tables instead of the standard ones.
// May jump.
void UseTables(jpeg_compress_struct& cinfo, const HuffmanTables& tables);

}  // namespace Gdiplus::codecs
