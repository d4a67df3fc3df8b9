/*
 * Packs the quantized blocks of one compression scan into a single byte run as they are made, and
 * later unpacks them into libjpeg's virtual coefficient arrays. Start takes the scan's geometry,
 * KeepUnit must then be called once per coding unit in scan order, and Arrays replays the run. The
 * bytes carry no block positions: KeepUnit and Arrays must visit components, rows and columns in
 * the same order and skip the same blocks.
 */
#include "gdiplus/codecs/jpeg/JpegCoefficients.h"

#include "gdiplus/codecs/jpeg/JpegErrors.h"

#include <bit>
#include <cstring>
#include <new>

namespace Gdiplus::codecs {
namespace {

// Room kept for a block at the start: its DC value and count, and a few
// nonzero AC values. The vector grows beyond it when a strip needs more.
constexpr std::size_t kBytesPerBlockAtFirst = 24;

// A block at most: DC value, count, 63 AC values with their places.
constexpr std::size_t kLargestBlock = 3 + 3 * (DCTSIZE2 - 1);

void PutValue(BYTE* at, JCOEF value) {
  const auto bits = static_cast<std::uint16_t>(value);
  at[0] = static_cast<BYTE>(bits);
  at[1] = static_cast<BYTE>(bits >> 8);
}

// The step through 16 unsigned bits brings the sign back: bytes FF FF give 65535, then -1.
JCOEF GetValue(const BYTE* at) { return static_cast<JCOEF>(static_cast<std::uint16_t>(at[0] | at[1] << 8)); }

JDIMENSION RoundUp(JDIMENSION value, int multiple) {
  const auto step = static_cast<JDIMENSION>(multiple);
  return (value + step - 1) / step * step;
}

// Packs block at out; returns the bytes written.
std::size_t Pack(const JCOEF* block, std::uint64_t nonzero, BYTE* out) {
  PutValue(out, block[0]);
  out[2] = static_cast<BYTE>(std::popcount(nonzero));
  std::size_t used = 3;
  // Each turn clears the lowest set bit, so places ascend. Bit 0 must be clear, or 64 entries
  // could overrun kLargestBlock. A DC of 5 with -1 at place 1 packs as 05 00 01 01 FF FF, six
  // bytes.
  for (; nonzero != 0; nonzero &= nonzero - 1, used += 3) {
    const int k = std::countr_zero(nonzero);
    out[used] = static_cast<BYTE>(k);
    PutValue(out + used + 1, block[kZigzagOrder[static_cast<std::size_t>(k)]]);
  }
  return used;
}

// One kept block into a zeroed block of libjpeg's; returns the bytes after it.
const BYTE* Unpack(const BYTE* at, JCOEF* block) {
  block[0] = GetValue(at);
  const std::size_t count = at[2];
  at += 3;
  for (std::size_t i = 0; i < count; ++i, at += 3) block[kZigzagOrder[at[0]]] = GetValue(at + 1);
  return at;
}

}  // namespace

std::uint64_t NonzeroAc(const JCOEF* block) {
  std::uint64_t nonzero = 0;
  // Bit k stands for zigzag place k, and bit 0 stays clear because DC is stored apart. The value
  // is widened before the shift, since k goes beyond 31.
  for (std::size_t k = 1; k < DCTSIZE2; ++k) nonzero |= std::uint64_t{block[kZigzagOrder[k]] != 0} << k;
  return nonzero;
}

// Needs libjpeg's per-scan fields (cur_comp_info, the MCU counts) already set.
void StripBlocks::Start(const jpeg_compress_struct& cinfo) {
  components_.clear();
  std::size_t blocksPerUnit = 0;
  for (int c = 0; c < cinfo.comps_in_scan; ++c) {
    const jpeg_component_info& info = *cinfo.cur_comp_info[c];
    components_.push_back(
        {info.component_index, info.MCU_width, info.MCU_height, info.width_in_blocks, info.height_in_blocks});
    blocksPerUnit += static_cast<std::size_t>(info.MCU_blocks);
  }
  frameComponents_ = static_cast<std::size_t>(cinfo.num_components);
  unitsPerRow_ = cinfo.MCUs_per_row;
  unitRows_ = cinfo.MCU_rows_in_scan;
  units_ = 0;
  kept_.clear();
  kept_.reserve(std::size_t{unitsPerRow_} * unitRows_ * blocksPerUnit * kBytesPerBlockAtFirst);
}

// A unit's place comes only from the running count: with 5 units per row, unit 7 is column 2 of
// row 1.
void StripBlocks::KeepUnit(j_compress_ptr cinfo, const JBLOCKROW* blocks, const std::uint64_t* nonzero) {
  const std::size_t unit = units_++;
  const auto unitColumn = static_cast<JDIMENSION>(unit % unitsPerRow_);
  const auto unitRow = static_cast<JDIMENSION>(unit / unitsPerRow_);
  bool kept = true;
  try {
    std::size_t block = 0;
    for (const Component& component : components_) {
      for (int y = 0; y < component.unitHeight; ++y) {
        const JDIMENSION row = unitRow * static_cast<JDIMENSION>(component.unitHeight) + static_cast<JDIMENSION>(y);
        for (int x = 0; x < component.unitWidth; ++x, ++block) {
          const JDIMENSION column =
              unitColumn * static_cast<JDIMENSION>(component.unitWidth) + static_cast<JDIMENSION>(x);
          // Padding blocks beyond the component's edge are not kept, yet block still advances past
          // them. With 5 blocks across and units 2 wide, the third unit covers columns 4 and 5,
          // and 5 is skipped.
          if (row >= component.heightInBlocks || column >= component.widthInBlocks) continue;
          const std::size_t used = kept_.size();
          if (kept_.capacity() - used < kLargestBlock) kept_.reserve(2 * kept_.capacity() + kLargestBlock);
          // Opens room for the largest block, then trims to what Pack wrote.
          kept_.resize(used + kLargestBlock);
          kept_.resize(used + Pack(blocks[block][0], nonzero[block], kept_.data() + used));
        }
      }
    }
  } catch (const std::bad_alloc&) {
    kept = false;
  }
  // Called after the handler has ended, so that a jump out of here does not abandon a caught
  // exception.
  if (!kept) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), OutOfMemory);
}

// The arrays belong to cinfo's image pool. Every unit of the scan must have been kept, or Unpack
// reads past the run. Only entries of the scan's components are set.
jvirt_barray_ptr* StripBlocks::Arrays(jpeg_compress_struct& cinfo) const {
  auto* common = reinterpret_cast<j_common_ptr>(&cinfo);
  auto* arrays = static_cast<jvirt_barray_ptr*>(
      (*cinfo.mem->alloc_small)(common, JPOOL_IMAGE, sizeof(jvirt_barray_ptr) * frameComponents_));
  for (const Component& component : components_) {
    // Pre-zeroing supplies the zeros Unpack leaves out and clears the padding. Rounding up keeps
    // the last access inside: 5 block rows in units of 2 become 6.
    arrays[component.index] = (*cinfo.mem->request_virt_barray)(
        common, JPOOL_IMAGE, TRUE, RoundUp(component.widthInBlocks, component.unitWidth),
        RoundUp(component.heightInBlocks, component.unitHeight), static_cast<JDIMENSION>(component.unitHeight));
  }
  (*cinfo.mem->realize_virt_arrays)(common);
  std::array<JBLOCKARRAY, MAX_COMPS_IN_SCAN> rows{};
  const BYTE* at = kept_.data();
  for (JDIMENSION unitRow = 0; unitRow < unitRows_; ++unitRow) {
    for (std::size_t c = 0; c < components_.size(); ++c) {
      const Component& component = components_[c];
      // Fetched anew for each unit row, as another access to the same array may move its rows.
      rows[c] = (*cinfo.mem->access_virt_barray)(common, arrays[component.index],
                                                 unitRow * static_cast<JDIMENSION>(component.unitHeight),
                                                 static_cast<JDIMENSION>(component.unitHeight), TRUE);
    }
    for (JDIMENSION unitColumn = 0; unitColumn < unitsPerRow_; ++unitColumn) {
      for (std::size_t c = 0; c < components_.size(); ++c) {
        const Component& component = components_[c];
        for (int y = 0; y < component.unitHeight; ++y) {
          const JDIMENSION row = unitRow * static_cast<JDIMENSION>(component.unitHeight) + static_cast<JDIMENSION>(y);
          for (int x = 0; x < component.unitWidth; ++x) {
            const JDIMENSION column =
                unitColumn * static_cast<JDIMENSION>(component.unitWidth) + static_cast<JDIMENSION>(x);
            if (row >= component.heightInBlocks || column >= component.widthInBlocks) continue;
            at = Unpack(at, rows[c][y][column]);
          }
        }
      }
    }
  }
  return arrays;
}

}  // namespace Gdiplus::codecs
