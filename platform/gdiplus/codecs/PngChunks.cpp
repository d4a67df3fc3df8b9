/*
 * Appends the parts of a PNG file to a caller's byte vector and compresses the scanlines that
 * become its image data. Every chunk goes through one function that adds length and CRC. The
 * writer doesn't check order: the caller has to ask for the signature, header, data and end in
 * file order.
 */
#include "gdiplus/codecs/PngChunks.h"

#include "gdiplus/codecs/ByteOrder.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>

namespace Gdiplus::codecs {
namespace {

// IDAT chunks hold at most this much of the stream each.
constexpr std::size_t kMaxIdatBytes = std::size_t{1} << 20;

constexpr int kCompressionLevel = 6;

struct CompressorFree {
  void operator()(libdeflate_compressor* compressor) const noexcept { libdeflate_free_compressor(compressor); }
};

}  // namespace

void PngFileWriter::Put32(std::uint32_t value) { AppendU32BE(out_, value); }

void PngFileWriter::Signature() { out_.insert(out_.end(), kPngSignature.begin(), kPngSignature.end()); }

// The array of five is a four-letter literal with its terminating zero, which is not written.
void PngFileWriter::Chunk(const char (&type)[5], std::span<const BYTE> data) {
  const std::array<BYTE, 4> bytes{static_cast<BYTE>(type[0]), static_cast<BYTE>(type[1]), static_cast<BYTE>(type[2]),
                                  static_cast<BYTE>(type[3])};
  Chunk(bytes, data);
}

// The length counts only the data, while the CRC covers type and data. The type's place is kept as
// an index because the inserts may move the vector's storage.
void PngFileWriter::Chunk(const std::array<BYTE, 4>& type, std::span<const BYTE> data) {
  Put32(static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out_.size();
  out_.insert(out_.end(), type.begin(), type.end());
  out_.insert(out_.end(), data.begin(), data.end());
  Put32(libdeflate_crc32(0, out_.data() + typeAt, out_.size() - typeAt));
}

void PngFileWriter::Header(const PngHeader& header) {
  const BYTE data[13] = {
      static_cast<BYTE>(header.width >> 24),
      static_cast<BYTE>(header.width >> 16),
      static_cast<BYTE>(header.width >> 8),
      static_cast<BYTE>(header.width),
      static_cast<BYTE>(header.height >> 24),
      static_cast<BYTE>(header.height >> 16),
      static_cast<BYTE>(header.height >> 8),
      static_cast<BYTE>(header.height),
      header.bitDepth,
      static_cast<BYTE>(header.colourType),
      0,  // deflate
      0,  // adaptive filtering
      0,  // not interlaced
  };
  Chunk("IHDR", data);
}

// Runs at least once, so an empty stream still gives one IDAT. A stream of 2.5 MiB gives chunks of
// 1, 1 and 0.5 MiB.
void PngFileWriter::ImageData(std::span<const BYTE> zlibStream) {
  do {
    const std::size_t length = std::min(zlibStream.size(), kMaxIdatBytes);
    Chunk("IDAT", zlibStream.first(length));
    zlibStream = zlibStream.subspan(length);
  } while (!zlibStream.empty());
}

void PngFileWriter::End() { Chunk("IEND", {}); }

bool CompressScanlines(std::span<const BYTE> scanlines, ZlibStream& stream) {
  const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
      libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor) throw std::bad_alloc();
  // The worst-case size for this input, so a compressed stream that is larger than its input still
  // fits.
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), scanlines.size());
  auto buffer = std::make_unique_for_overwrite<BYTE[]>(bound);
  const std::size_t size =
      libdeflate_zlib_compress(compressor.get(), scanlines.data(), scanlines.size(), buffer.get(), bound);
  if (size == 0) return false;
  stream.bytes = std::move(buffer);
  stream.size = size;
  return true;
}

}  // namespace Gdiplus::codecs
