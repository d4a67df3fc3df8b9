#include "gdiplus/codecs/png/PngImageData.h"

#include "gdiplus/codecs/common/ByteReader.h"
#include "gdiplus/codecs/common/IndexedRows.h"
#include "gdiplus/codecs/png/PngUnfilter.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace Gdiplus::codecs {
namespace {

using ChunkType = std::array<BYTE, 4>;

constexpr ChunkType kImageData{'I', 'D', 'A', 'T'};
constexpr ChunkType kImageEnd{'I', 'E', 'N', 'D'};
constexpr ChunkType kImageHeader{'I', 'H', 'D', 'R'};
constexpr ChunkType kTransparency{'t', 'R', 'N', 'S'};
constexpr ChunkType kAnimationControl{'a', 'c', 'T', 'L'};

// The longest chunk PNG allows.
constexpr std::uint32_t kLongestChunk = 0x7FFFFFFF;
// The most image data the reader joins: where each chunk ends is noted in
// 32 bits.
constexpr std::size_t kLongestStream = 0xFFFFFFFF;

struct PngChunk {
  ChunkType type{};
  FileBytes data;
  std::uint32_t crc = 0;
  std::size_t next = 0;  // where the chunk after it starts
};

bool IsLetter(BYTE b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// A critical chunk's name starts with a capital letter.
bool IsCritical(const ChunkType& type) { return (type[0] & 0x20) == 0; }

// The chunk whose header starts at at. As libpng does, its name and its
// length are judged before its data is looked for: CorruptData for a name
// of other than letters or a length beyond PNG's, TruncatedData when the
// file ends inside the chunk.
Refusal ReadChunk(FileBytes file, std::size_t at, PngChunk& chunk) {
  ByteReader reader(file, at);
  const auto length = reader.U32BE();
  const auto type = reader.Take(4);
  if (!length || !type) return Refusal::TruncatedData;
  std::copy(type->begin(), type->end(), chunk.type.begin());
  if (!std::all_of(chunk.type.begin(), chunk.type.end(), IsLetter)) return Refusal::CorruptData;
  if (*length > kLongestChunk) return Refusal::CorruptData;
  const auto data = reader.Take(*length);
  const auto crc = reader.U32BE();
  if (!data || !crc) return Refusal::TruncatedData;
  chunk.data = *data;
  chunk.crc = *crc;
  chunk.next = reader.Position();
  return Refusal::None;
}

bool CrcHolds(const PngChunk& chunk) {
  const std::uint32_t crc = libdeflate_crc32(0, chunk.type.data(), chunk.type.size());
  return libdeflate_crc32(crc, chunk.data.data(), chunk.data.size()) == chunk.crc;
}

// The run of IDAT chunks whose first header starts at first: how much
// data they hold, how many hold any, the first that does, and where the
// chunk after them starts. Nothing is kept per chunk, so a run of millions
// of empty chunks costs no memory.
struct ImageDataRun {
  std::size_t first = 0;
  std::size_t next = 0;
  std::size_t bytes = 0;
  std::size_t chunksWithData = 0;
  FileBytes firstData;
};

Refusal MeasureImageData(FileBytes file, std::size_t first, ImageDataRun& run) {
  run.first = first;
  std::size_t at = first;
  for (;;) {
    PngChunk chunk;
    if (const Refusal refusal = ReadChunk(file, at, chunk); refusal != Refusal::None) return refusal;
    if (chunk.type != kImageData) break;
    if (!CrcHolds(chunk)) return Refusal::CorruptData;
    if (!chunk.data.empty()) {
      if (run.chunksWithData++ == 0) run.firstData = chunk.data;
      run.bytes += chunk.data.size();
    }
    at = chunk.next;
  }
  run.next = at;
  return Refusal::None;
}

// Copies the data of the run's chunks together into joined, and notes
// where each chunk that holds data ends; the run was measured and checked.
void JoinImageData(FileBytes file, const ImageDataRun& run, BYTE* joined, std::vector<std::uint32_t>& chunkEnds) {
  chunkEnds.reserve(run.chunksWithData);
  std::size_t written = 0;
  for (std::size_t at = run.first; at < run.next;) {
    PngChunk chunk;
    ReadChunk(file, at, chunk);
    if (!chunk.data.empty()) {
      std::memcpy(joined + written, chunk.data.data(), chunk.data.size());
      written += chunk.data.size();
      chunkEnds.push_back(static_cast<std::uint32_t>(written));
    }
    at = chunk.next;
  }
}

struct DecompressorFree {
  void operator()(libdeflate_decompressor* decompressor) const noexcept { libdeflate_free_decompressor(decompressor); }
};

// The zlib stream, which must inflate to exactly size bytes and end where
// an IDAT chunk ends: as libpng does, IDAT chunks after the one where the
// stream ended are passed over.
Refusal Inflate(FileBytes stream, const std::vector<std::uint32_t>& chunkEnds, BYTE* out, std::size_t size) {
  const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return Refusal::OutOfMemory;
  std::size_t read = 0;
  std::size_t written = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress_ex(decompressor.get(), stream.data(), stream.size(), out, size, &read, &written);
  // Too much data, too little, a broken stream or checksum, and bytes after
  // the stream's end in its last chunk are all corrupt image data.
  if (result != LIBDEFLATE_SUCCESS || written != size) return Refusal::CorruptData;
  if (!std::binary_search(chunkEnds.begin(), chunkEnds.end(), read)) return Refusal::CorruptData;
  return Refusal::None;
}

// One 16-bit sample as stored (big-endian) to the bitmap's little-endian order.
inline void PutSample16(const BYTE* sample, BYTE* out) {
  out[0] = sample[1];
  out[1] = sample[0];
}

// One unfiltered row of 16-bit samples into the bitmap's row of blue,
// green, red and alpha, 16 bits each.
void StoreRow16(const BYTE* samples, PngRowKind kind, std::size_t width, BYTE* row) {
  constexpr BYTE kOpaque[2] = {0xFF, 0xFF};
  switch (kind) {
    case PngRowKind::Indices:
      return;  // no 16-bit indices
    case PngRowKind::Gray:
      for (std::size_t x = 0; x < width; ++x, samples += 2, row += 8) {
        PutSample16(samples, row);
        PutSample16(samples, row + 2);
        PutSample16(samples, row + 4);
        PutSample16(kOpaque, row + 6);
      }
      return;
    case PngRowKind::Rgb:
      for (std::size_t x = 0; x < width; ++x, samples += 6, row += 8) {
        PutSample16(samples + 4, row);
        PutSample16(samples + 2, row + 2);
        PutSample16(samples, row + 4);
        PutSample16(kOpaque, row + 6);
      }
      return;
    case PngRowKind::Rgba:
      for (std::size_t x = 0; x < width; ++x, samples += 8, row += 8) {
        PutSample16(samples + 4, row);
        PutSample16(samples + 2, row + 2);
        PutSample16(samples, row + 4);
        PutSample16(samples + 6, row + 6);
      }
      return;
    case PngRowKind::GrayAlpha:
      for (std::size_t x = 0; x < width; ++x, samples += 4, row += 8) {
        PutSample16(samples, row);
        PutSample16(samples, row + 2);
        PutSample16(samples, row + 4);
        PutSample16(samples + 2, row + 6);
      }
      return;
  }
}

// One unfiltered row of samples into the bitmap's row.
void StoreRow(const BYTE* samples, const PngImageLayout& layout, BYTE* row) {
  const std::size_t width = layout.width;
  if (layout.depth == 16) {
    StoreRow16(samples, layout.kind, width, row);
    return;
  }
  switch (layout.kind) {
    case PngRowKind::Indices:
      if (layout.depth == 8) {
        std::memcpy(row, samples, width);
      } else {
        UnpackIndexRow(samples, width, layout.depth, row);
      }
      return;
    case PngRowKind::Gray:
      return;  // 8-bit gray levels are indices
    case PngRowKind::Rgb:
      for (std::size_t x = 0; x < width; ++x, samples += 3, row += 4) {
        row[0] = samples[2];
        row[1] = samples[1];
        row[2] = samples[0];
        row[3] = 255;
      }
      return;
    case PngRowKind::Rgba:
      for (std::size_t x = 0; x < width; ++x, samples += 4, row += 4) {
        row[0] = samples[2];
        row[1] = samples[1];
        row[2] = samples[0];
        row[3] = samples[3];
      }
      return;
    case PngRowKind::GrayAlpha:
      for (std::size_t x = 0; x < width; ++x, samples += 2, row += 4) {
        row[0] = row[1] = row[2] = samples[0];
        row[3] = samples[1];
      }
      return;
  }
}

// Every row, top to bottom. Each row is unfiltered into a buffer of its
// own before it is stored, so the image data may lie in the bitmap's own
// memory, at its end: a stored row never reaches the data of the rows
// after it (PixelBytesForImageData).
Refusal UnfilterRows(const BYTE* scanlines, const PngImageLayout& layout, GpBitmap& bitmap) {
  const std::size_t rowBytes = layout.RowBytes();
  std::vector<BYTE> rows(2 * rowBytes, 0);
  BYTE* prior = rows.data();  // zeros above the first row
  BYTE* current = prior + rowBytes;
  for (std::size_t y = 0; y < layout.height; ++y) {
    const BYTE* line = scanlines + y * (rowBytes + 1);
    if (!UnfilterRow(line[0], line + 1, prior, current, rowBytes, layout.FilterStep())) return Refusal::CorruptData;
    StoreRow(current, layout, bitmap.Row(static_cast<INT>(y)));
    std::swap(prior, current);
  }
  return Refusal::None;
}

// The chunks after the image data up to IEND, judged as libpng judges them
// when it reads to the end without keeping them: IEND must be empty and
// whole, IHDR is refused, a damaged critical chunk is refused, and so are a
// damaged tRNS and acTL, which libpng reads even there; every other chunk
// is skipped (another IDAT among them, whose data no longer counts).
Refusal CheckChunksToTheEnd(FileBytes file, std::size_t at) {
  for (;;) {
    PngChunk chunk;
    if (const Refusal refusal = ReadChunk(file, at, chunk); refusal != Refusal::None) return refusal;
    if (chunk.type == kImageEnd) return CrcHolds(chunk) && chunk.data.empty() ? Refusal::None : Refusal::CorruptData;
    if (chunk.type == kImageHeader) return Refusal::CorruptData;
    const bool checked = IsCritical(chunk.type) || chunk.type == kTransparency || chunk.type == kAnimationControl;
    if (checked && !CrcHolds(chunk)) return Refusal::CorruptData;
    at = chunk.next;
  }
}

}  // namespace

std::size_t PngImageLayout::Channels() const {
  switch (kind) {
    case PngRowKind::Indices:
    case PngRowKind::Gray:
      return 1;
    case PngRowKind::Rgb:
      return 3;
    case PngRowKind::Rgba:
      return 4;
    case PngRowKind::GrayAlpha:
      return 2;
  }
  return 1;
}

std::size_t PngImageLayout::RowBytes() const { return (width * Channels() * depth + 7) / 8; }

std::size_t PngImageLayout::FilterStep() const { return std::max<std::size_t>(1, Channels() * depth / 8); }

std::size_t PngImageLayout::ScanlineBytes() const { return height * (RowBytes() + 1); }

std::size_t PngImageLayout::PixelBytes() const {
  if (kind == PngRowKind::Indices) return 1;
  return depth == 16 ? 8 : 4;
}

std::size_t PixelBytesForImageData(const PngImageLayout& layout) {
  if (layout.kind == PngRowKind::Indices) return 0;
  return std::max(layout.width * layout.PixelBytes() * layout.height, layout.ScanlineBytes());
}

Refusal PngImageData::Gather(FileBytes file, std::size_t dataAt) {
  if (dataAt < 8) return Refusal::CorruptData;
  ImageDataRun run;
  if (const Refusal refusal = MeasureImageData(file, dataAt - 8, run); refusal != Refusal::None) return refusal;
  if (run.chunksWithData == 0) return Refusal::CorruptData;
  if (const Refusal refusal = CheckChunksToTheEnd(file, run.next); refusal != Refusal::None) return refusal;
  // The data of one chunk that is most of the file is read where it lies;
  // any other is copied out, so that the file need not stay beside the
  // bitmap (a file of little image data and much else, say).
  if (run.chunksWithData == 1 && run.bytes >= file.size() / 2) {
    stream_ = run.firstData;
    chunkEnds_.assign(1, static_cast<std::uint32_t>(run.bytes));
    return Refusal::None;
  }
  if (run.bytes > kLongestStream) return Refusal::OutOfMemory;
  joined_ = AllocatePixelMemory(run.bytes, PixelFill::Overwritten);
  if (!joined_) return Refusal::OutOfMemory;
  JoinImageData(file, run, joined_.get(), chunkEnds_);
  stream_ = FileBytes(joined_.get(), run.bytes);
  return Refusal::None;
}

Refusal PngImageData::Read(const PngImageLayout& layout, GpBitmap& bitmap) const {
  // Truecolour data goes to the end of the bitmap's memory; indices have
  // rows of one byte a pixel and a buffer of their own.
  const std::size_t scanlineBytes = layout.ScanlineBytes();
  PixelMemory indices;
  BYTE* scanlines = nullptr;
  if (layout.kind == PngRowKind::Indices) {
    indices = AllocatePixelMemory(scanlineBytes, PixelFill::Overwritten);
    if (!indices) return Refusal::OutOfMemory;
    scanlines = indices.get();
  } else {
    if (bitmap.PixelBytes() < PixelBytesForImageData(layout)) return Refusal::OutOfMemory;
    scanlines = bitmap.Pixels() + bitmap.PixelBytes() - scanlineBytes;
  }
  if (const Refusal refusal = Inflate(stream_, chunkEnds_, scanlines, scanlineBytes); refusal != Refusal::None)
    return refusal;
  return UnfilterRows(scanlines, layout, bitmap);
}

}  // namespace Gdiplus::codecs
