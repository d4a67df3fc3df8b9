// The pieces of a PNG file as our writer emits them: the signature, chunks
// with their CRC, and the image data compressed with libdeflate and split
// into IDAT chunks.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <array>
#include <cstdint>
#include <memory>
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

class PngFileWriter {
 public:
  explicit PngFileWriter(std::vector<BYTE>& out) : out_(out) {}

  void Signature();
  void Header(const PngHeader& header);
  void Chunk(const char (&type)[5], std::span<const BYTE> data);
  void Chunk(const std::array<BYTE, 4>& type, std::span<const BYTE> data);
  // The zlib stream of the filtered rows, in IDAT chunks of bounded size.
  void ImageData(std::span<const BYTE> zlibStream);
  void End();

 private:
  void Put32(std::uint32_t value);

  std::vector<BYTE>& out_;
};

struct ZlibStream {
  std::unique_ptr<BYTE[]> bytes;
  std::size_t size = 0;

  std::span<const BYTE> View() const { return {bytes.get(), size}; }
};

// The filtered rows as one zlib stream (libdeflate, level 6); false when the
// compressor fails. Throws std::bad_alloc when memory runs out.
bool CompressScanlines(std::span<const BYTE> scanlines, ZlibStream& stream);

}  // namespace Gdiplus::codecs
