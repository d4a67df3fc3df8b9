// The quantised blocks of one strip of a JPEG file written in strips
// (JpegEncode.cpp), kept from the pass that counts the strip's symbols for
// the pass that codes it, so that each block goes through the DCT once.
// Blocks are kept in the order of the coding units, without the blocks
// that libjpeg adds beyond a component's edge to fill a unit: the coding
// pass makes those again as the counting pass did (AC zero, DC that of
// the block before). A block is kept small: its DC value, then its
// nonzero AC values with their places in the coding order.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace Gdiplus::codecs {

// The order in which a block's coefficients are coded (zigzag): the
// natural (row by row) index of the k-th coded coefficient.
inline constexpr std::array<int, DCTSIZE2> kZigzagOrder{0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Bit k set when the k-th coded AC coefficient of block (k from 1) is not zero.
std::uint64_t NonzeroAc(const JCOEF* block);

class StripBlocks {
 public:
  // After jpeg_start_compress of the counting pass.
  void Start(const jpeg_compress_struct& cinfo);

  // The next coding unit's blocks, as libjpeg hands them to its entropy
  // coder, with NonzeroAc of each. May jump (out of memory).
  void KeepUnit(j_compress_ptr cinfo, const JBLOCKROW* blocks, const std::uint64_t* nonzero);

  // For the coding pass, before jpeg_write_coefficients: libjpeg's block
  // arrays of every component, holding the kept blocks. May jump.
  jvirt_barray_ptr* Arrays(jpeg_compress_struct& cinfo) const;

 private:
  struct Component {
    int index = 0;  // in the frame
    int unitWidth = 1;
    int unitHeight = 1;
    JDIMENSION widthInBlocks = 0;
    JDIMENSION heightInBlocks = 0;
  };

  std::vector<Component> components_;  // in the order of the scan
  std::size_t frameComponents_ = 0;
  JDIMENSION unitsPerRow_ = 0;
  JDIMENSION unitRows_ = 0;
  std::size_t units_ = 0;
  std::vector<BYTE> kept_;
};

}  // namespace Gdiplus::codecs
