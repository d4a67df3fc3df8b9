// The rows of a Huffman coded scan without restart markers, found by one
// quick pass over its codes, and cut out as scans of their own.
//
// The pass decodes only the Huffman codes (no coefficient is kept, no
// block transformed) and notes where each row of coding units begins: its
// bit in the coded data and the DC prediction of every component there.
// A row's scan of its own begins at that bit, with the first coding unit's
// DC differences coded again against a prediction of zero, as a scan's
// first unit is; the rest of the bits are copied, shifted to the new
// alignment, with the zero bytes after 0xFF put back.
#pragma once

#include "gdiplus/codecs/common/Codecs.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>

namespace Gdiplus::codecs {

// Where a row of coding units begins.
struct ScanRowStart {
  std::uint64_t bit = 0;                    // in the coded data, zero bytes after 0xFF taken out
  std::array<int, MAX_COMPS_IN_SCAN> dc{};  // the DC prediction of each component of the scan
};

class ScanRows {
 public:
  // The scan of header (after jpeg_start_decompress) whose coded data
  // begins at data in file; nullopt unless it is one Huffman scan without
  // restart markers that ends in the end of the image.
  static std::optional<ScanRows> Prepare(FileBytes file, std::size_t data, const jpeg_decompress_struct& header);

  // Decodes the codes row by row, telling rowsDone after each; false when
  // a code is not in its table, the codes run beyond the data, or whole
  // bytes follow the last unit (the one-thread decode then says what is
  // wrong). Starts()[r] is then where
  // row r begins, and Starts()[rows] where the scan ends.
  bool Walk(const std::function<void(std::size_t rowsDone)>& rowsDone);
  const std::vector<ScanRowStart>& Starts() const { return starts_; }
  std::size_t Rows() const { return starts_.size() - 1; }

  // The coded data of rows first to end - 1 as a scan of their own, padded
  // to a whole byte with one bits, appended to out; false when a DC value
  // has no code in its table.
  bool AppendRows(std::size_t first, std::size_t end, std::vector<BYTE>& out) const;

  struct Table;  // one Huffman table, for decoding and for coding DC values

 private:
  ScanRows() = default;

  std::vector<BYTE> bits_;  // the coded data, zero bytes after 0xFF taken out, then zero padding
  std::uint64_t dataBits_ = 0;
  std::vector<ScanRowStart> starts_;
  std::size_t unitsPerRow_ = 0;
  std::vector<int> blockComponent_;                     // of each block of a coding unit, its component in the scan
  std::vector<std::shared_ptr<const Table>> dcTables_;  // of each component in the scan
  std::vector<std::shared_ptr<const Table>> acTables_;
};

}  // namespace Gdiplus::codecs
