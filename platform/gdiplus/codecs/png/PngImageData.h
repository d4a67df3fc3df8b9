// The image data of a PNG file, read by our own means once libpng has read
// the chunks before it: the IDAT chunks are gathered and inflated at once
// with libdeflate, the rows unfiltered (PngUnfilter.h) and brought to the
// bitmap's layout, and the chunks after the image data checked up to IEND
// as libpng checks them. For files that are not interlaced, which is nearly
// every file (but for colour-keyed truecolour ones); libpng reads the rest.
//
// Every refusal libpng would make is made here too, with the same reason:
// a damaged IDAT (its CRC), a zlib stream that is not valid, ends early,
// fails its checksum or is followed by more data, rows of an unknown
// filter, a damaged critical chunk, IHDR or an IEND with data after the
// image data, and a file that ends before IEND.
#pragma once

#include "gdiplus/codecs/common/Codecs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Gdiplus::codecs {

// How the file's samples become the bitmap's pixels.
// Samples of 16 bits (depth 16) become little-endian 16-bit values, with
// 65535 as the opaque alpha.
enum class PngRowKind {
  Indices,    // palette indices or gray levels of 1, 2, 4 or 8 bits, to a byte each
  Gray,       // 16-bit gray levels to gray, gray, gray, opaque
  Rgb,        // to blue, green, red, opaque
  Rgba,       // to blue, green, red, alpha
  GrayAlpha,  // to gray, gray, gray, alpha
};

struct PngImageLayout {
  PngRowKind kind = PngRowKind::Rgb;
  unsigned depth = 8;  // bits a sample
  std::size_t width = 0;
  std::size_t height = 0;

  std::size_t Channels() const;
  // Bytes of one row as stored, without its filter type byte.
  std::size_t RowBytes() const;
  // The filters' step back: the bytes of a pixel, at least 1.
  std::size_t FilterStep() const;
  // The inflated image data: every row with its filter type byte.
  std::size_t ScanlineBytes() const;
  // Bytes of one pixel in the bitmap: 1 for indices, 4 at 8 bits, 8 at 16.
  std::size_t PixelBytes() const;
};

// The pixel memory a truecolour bitmap needs so that the inflated image
// data fits at its end, where it is unfiltered into the rows before it.
std::size_t PixelBytesForImageData(const PngImageLayout& layout);

// The image data of one file.
class PngImageData {
 public:
  // Gathers the IDAT chunks from dataAt, where the first one's data starts
  // (libpng has read that chunk's length and type), and checks the chunks
  // after them up to IEND. Data of several chunks is copied together, and
  // so is the data of one chunk that is less than half the file.
  // Refusal::None, or why the file is refused.
  Refusal Gather(FileBytes file, std::size_t dataAt);
  // Whether the data is read from the file itself (one IDAT chunk), which
  // must then stay until Read; otherwise the file is no longer needed.
  bool ReadsTheFile() const { return joined_.get() == nullptr; }
  // Inflates, unfilters and stores the rows in bitmap, whose pixel memory
  // is at least PixelBytesForImageData (for a truecolour layout).
  Refusal Read(const PngImageLayout& layout, GpBitmap& bitmap) const;

 private:
  FileBytes stream_;
  PixelMemory joined_;
  std::vector<std::uint32_t> chunkEnds_;  // where each IDAT that holds data ends in stream_
};

}  // namespace Gdiplus::codecs
