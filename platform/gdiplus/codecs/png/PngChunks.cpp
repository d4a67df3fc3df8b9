#include "gdiplus/codecs/png/PngChunks.h"

#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/common/ParallelTasks.h"
#include "gdiplus/codecs/png/DeflateJoin.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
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

void PngFileWriter::Chunk(const char (&type)[5], std::span<const BYTE> data) {
  const std::array<BYTE, 4> bytes{static_cast<BYTE>(type[0]), static_cast<BYTE>(type[1]), static_cast<BYTE>(type[2]),
                                  static_cast<BYTE>(type[3])};
  Chunk(bytes, data);
}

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

void PngFileWriter::ImageData(ZlibStream stream) {
  std::size_t left = stream.Size();
  std::size_t piece = 0;
  std::size_t at = 0;  // in that piece
  do {
    const std::size_t length = std::min(left, kMaxIdatBytes);
    Put32(static_cast<std::uint32_t>(length));
    const std::size_t typeAt = out_.size();
    out_.insert(out_.end(), {'I', 'D', 'A', 'T'});
    for (std::size_t needed = length; needed > 0;) {
      std::vector<BYTE>& bytes = stream.pieces[piece];
      const std::size_t taken = std::min(needed, bytes.size() - at);
      out_.insert(out_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + taken));
      at += taken;
      needed -= taken;
      if (at == bytes.size()) {
        std::vector<BYTE>().swap(bytes);
        ++piece;
        at = 0;
      }
    }
    Put32(libdeflate_crc32(0, out_.data() + typeAt, out_.size() - typeAt));
    left -= length;
  } while (left > 0);
}

void PngFileWriter::End() { Chunk("IEND", {}); }

namespace {

// Scanlines of about this many bytes make a chunk: the joins cost about a
// tenth of a percent of the stream, and a photograph of a few megapixels
// gives every processor chunks.
constexpr std::size_t kChunkBytes = std::size_t{1} << 19;

// What a worker holds: a compressor of libdeflate's middle levels and a
// chunk's scanlines.
constexpr std::size_t kWorkerBytes = (std::size_t{660} << 10) + kChunkBytes;

// zlib's header for a deflate stream with a 32 KiB window, made at the
// default level.
constexpr std::array<BYTE, 2> kZlibHeader{0x78, 0x9C};

using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

Compressor NewCompressor() {
  Compressor compressor(libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor) throw std::bad_alloc();
  return compressor;
}

// The Adler-32 of two pieces of data from theirs: with A the sum of the
// bytes plus 1 and B the sum of the A after each byte, appending a second
// piece of n bytes adds its A less 1 to A, and its B plus n times the
// first A less 1 to B.
std::uint32_t CombineAdler32(std::uint32_t first, std::uint32_t second, std::size_t secondBytes) {
  constexpr std::uint64_t kModulus = 65521;
  const std::uint64_t a1 = first & 0xFFFF;
  const std::uint64_t b1 = first >> 16;
  const std::uint64_t a2 = second & 0xFFFF;
  const std::uint64_t b2 = second >> 16;
  const std::uint64_t n = secondBytes % kModulus;
  const std::uint64_t a = (a1 + a2 + kModulus - 1) % kModulus;
  const std::uint64_t b = (b1 + b2 + n * ((a1 + kModulus - 1) % kModulus)) % kModulus;
  return static_cast<std::uint32_t>(b << 16 | a);
}

// One chunk's rows as a raw deflate stream, left open for the next
// unless it is the last.
struct Chunk {
  std::vector<BYTE> deflate;
  std::uint32_t adler = 1;
  std::size_t bytes = 0;
  bool compressed = false;
};

// What one worker keeps from chunk to chunk.
struct Worker {
  Compressor compressor;
  std::vector<BYTE> lines;
  std::vector<BYTE> deflate;  // room for the largest stream a chunk can make
};

void CompressChunk(std::size_t first, std::size_t end, std::size_t lineBytes, bool last, const ScanlineMaker& make,
                   Worker& worker, Chunk& chunk) {
  if (!worker.compressor) worker.compressor = NewCompressor();
  libdeflate_compressor* compressor = worker.compressor.get();
  std::vector<BYTE>& lines = worker.lines;
  chunk.bytes = (end - first) * lineBytes;
  lines.resize(chunk.bytes);
  make(first, end, lines.data());
  chunk.adler = libdeflate_adler32(1, lines.data(), chunk.bytes);
  // The chunk keeps only the bytes it made, not the bound's worth of room.
  worker.deflate.resize(libdeflate_deflate_compress_bound(compressor, chunk.bytes));
  const std::size_t size =
      libdeflate_deflate_compress(compressor, lines.data(), chunk.bytes, worker.deflate.data(), worker.deflate.size());
  if (size == 0) return;
  chunk.deflate.assign(worker.deflate.begin(), worker.deflate.begin() + static_cast<std::ptrdiff_t>(size));
  chunk.compressed = last || LeaveDeflateStreamOpen(chunk.deflate);
}

}  // namespace

std::size_t ZlibStream::Size() const {
  std::size_t size = 0;
  for (const std::vector<BYTE>& piece : pieces) size += piece.size();
  return size;
}

std::vector<BYTE> ZlibCompress(std::span<const BYTE> data) {
  const Compressor compressor = NewCompressor();
  std::vector<BYTE> compressed(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
  const std::size_t size =
      libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), compressed.data(), compressed.size());
  if (size == 0) throw std::bad_alloc();  // only for want of room, which the bound rules out
  compressed.resize(size);
  return compressed;
}

bool CompressScanlines(std::size_t rows, std::size_t rowBytes, const ScanlineMaker& make, ZlibStream& stream) {
  const std::size_t lineBytes = rowBytes + 1;
  const std::size_t rowsPerChunk = std::max<std::size_t>(1, kChunkBytes / lineBytes);
  const std::size_t chunks = (rows + rowsPerChunk - 1) / rowsPerChunk;
  if (chunks <= 1) {
    std::vector<BYTE> lines(rows * lineBytes);
    make(0, rows, lines.data());
    stream.pieces.assign(1, ZlibCompress(lines));
    return true;
  }

  std::vector<Chunk> parts(chunks);
  const std::size_t mostWorkers = rows * lineBytes / 3 / kWorkerBytes;
  std::vector<Worker> workers(TaskWorkers(chunks, mostWorkers));
  std::atomic<bool> outOfMemory{false};
  RunTasks(
      chunks,
      [&](std::size_t i, std::size_t worker) {
        try {
          const std::size_t first = i * rowsPerChunk;
          CompressChunk(first, std::min(rows, first + rowsPerChunk), lineBytes, i + 1 == chunks, make, workers[worker],
                        parts[i]);
        } catch (const std::bad_alloc&) {
          outOfMemory = true;
        }
      },
      mostWorkers);
  workers.clear();
  if (outOfMemory) throw std::bad_alloc();
  if (!std::all_of(parts.begin(), parts.end(), [](const Chunk& part) { return part.compressed; })) return false;

  ZlibStream joined;
  joined.pieces.reserve(chunks + 2);
  joined.pieces.emplace_back(kZlibHeader.begin(), kZlibHeader.end());
  std::uint32_t adler = 1;
  for (Chunk& part : parts) {
    joined.pieces.push_back(std::move(part.deflate));
    adler = CombineAdler32(adler, part.adler, part.bytes);
  }
  std::vector<BYTE> checksum;
  AppendU32BE(checksum, adler);
  joined.pieces.push_back(std::move(checksum));
  stream = std::move(joined);
  return true;
}

}  // namespace Gdiplus::codecs
