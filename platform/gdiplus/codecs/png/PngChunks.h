// The pieces of a PNG file as our writer emits them: the signature, chunks
// with their CRC, and the image data compressed with libdeflate and split
// into IDAT chunks.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Gdiplus::codecs {

// The eight bytes every PNG file starts with.
inline constexpr std::array<BYTE, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// IHDR colour types.
enum class PngColourType : BYTE { Gray = 0, Rgb = 2, Palette = 3, GrayAlpha = 4, Rgba = 6 };

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  BYTE bitDepth = 8;
  PngColourType colourType = PngColourType::Rgb;
};

// A zlib stream in the pieces it was made in: its header, the deflate
// streams of the chunks of rows, its checksum.
struct ZlibStream {
  std::vector<std::vector<BYTE>> pieces;

  std::size_t Size() const;
};

class PngFileWriter {
 public:
  explicit PngFileWriter(std::vector<BYTE>& out) : out_(out) {}

  void Signature();
  void Header(const PngHeader& header);
  void Chunk(const char (&type)[5], std::span<const BYTE> data);
  void Chunk(const std::array<BYTE, 4>& type, std::span<const BYTE> data);
  // The zlib stream of the filtered rows, in IDAT chunks of bounded size;
  // each piece of the stream is freed once it is written.
  void ImageData(ZlibStream stream);
  void End();

 private:
  void Put32(std::uint32_t value);

  std::vector<BYTE>& out_;
};

// data as one zlib stream (libdeflate, level 6). Throws std::bad_alloc
// when memory runs out.
std::vector<BYTE> ZlibCompress(std::span<const BYTE> data);

// Makes the scanlines of the rows [first, end), each a filter type byte
// and the row's bytes, into lines; for any range, from the bitmap alone.
using ScanlineMaker = std::function<void(std::size_t first, std::size_t end, BYTE* lines)>;

// The scanlines of an image as one zlib stream (libdeflate, level 6). A
// large image is made and compressed in chunks of rows on the codec
// threads (ParallelTasks.h), and the chunks' streams joined into one
// (DeflateJoin.h); the chunks depend on the row size only, so the stream
// is the same for any number of threads. The threads together hold about
// a third of the scanlines' size in scratch memory at most. False when the
// compressor fails; throws std::bad_alloc when memory runs out.
bool CompressScanlines(std::size_t rows, std::size_t rowBytes, const ScanlineMaker& make, ZlibStream& stream);

}  // namespace Gdiplus::codecs
