#include "gdiplus/codecs/jpeg/JpegBands.h"

#include "gdiplus/codecs/common/ParallelTasks.h"
#include "gdiplus/codecs/jpeg/JpegErrors.h"
#include "gdiplus/codecs/jpeg/JpegMarkers.h"
#include "gdiplus/codecs/jpeg/JpegScanRows.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace Gdiplus::codecs {
namespace {

// The walk over the codes takes about half the time of a one-thread
// decode, so it keeps about two band decoders busy: more threads would
// only wait for it, or take its processor.
constexpr unsigned kWalkWorkers = 4;

// Below this many pixels a decode is too short for threads to pay.
constexpr std::int64_t kLeastPixels = std::int64_t{1} << 16;

using jpeg_marker::kArithmeticConditioning;
using jpeg_marker::kEndOfImage;
using jpeg_marker::kFirstRestart;
using jpeg_marker::kHuffmanTables;
using jpeg_marker::kJpgExtension;
using jpeg_marker::kLastRestart;
using jpeg_marker::kMarker;
using jpeg_marker::kStartOfImage;
using jpeg_marker::kStartOfScan;
using jpeg_marker::kStuffed;

// The segments before the coded data that a band's file copies: all but
// the application segments libjpeg's decode does not read (it reads JFIF's
// and Adobe's) and comments, so that the copies stay small.
struct Segments {
  std::vector<std::pair<std::size_t, std::size_t>> copied;  // runs of the file, from and end
  std::size_t headerBytes = 0;                              // of a band's file up to its coded data
  std::size_t frame = 0;                                    // the frame header's marker, in a band's file
  std::size_t data = 0;  // the first byte of coded data in the file, after the scan header
};

// More than this of segments to copy into every band (tables repeated
// over and over) leaves the file to the one-thread decode.
constexpr std::size_t kMostHeaderBytes = std::size_t{1} << 20;

using jpeg_marker::kAdobe;
using jpeg_marker::kComment;
using jpeg_marker::kFirstApplication;
using jpeg_marker::kLastApplication;

bool IsFrameMarker(BYTE code) {
  return code >= 0xC0 && code <= 0xCF && code != kHuffmanTables && code != kJpgExtension &&
         code != kArithmeticConditioning;
}

// Whether libjpeg reads a length after the marker: not for a fill byte, a
// stuffed zero or a marker that stands alone (TEM, RSTn), where a length
// read here would put the walk out of step with libjpeg's.
bool HasLength(BYTE code) { return code >= 0xC0 && code != kMarker && (code < kFirstRestart || code > kEndOfImage); }

bool DecoderReads(BYTE code) {
  if (code == kComment) return false;
  if (code < kFirstApplication || code > kLastApplication) return true;
  return code == kFirstApplication || code == kAdobe;
}

// Walks the segments from the start of the image to the first scan's
// header; nullopt for anything but a plain sequence of segments.
std::optional<Segments> FindSegments(FileBytes file) {
  if (file.size() < 4 || file[0] != kMarker || file[1] != kStartOfImage) return std::nullopt;
  Segments found;
  found.copied.emplace_back(0, 2);
  found.headerBytes = 2;
  bool frame = false;
  for (std::size_t at = 2; at + 4 <= file.size();) {
    if (file[at] != kMarker) return std::nullopt;
    const BYTE code = file[at + 1];
    if (!HasLength(code)) return std::nullopt;
    const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
    if (length < 2 || length > file.size() - at - 2) return std::nullopt;
    if (IsFrameMarker(code)) {
      if (frame || length < 8) return std::nullopt;
      found.frame = found.headerBytes;
      frame = true;
    }
    const std::size_t end = at + 2 + length;
    if (DecoderReads(code)) {
      if (found.copied.back().second == at) {
        found.copied.back().second = end;
      } else {
        found.copied.emplace_back(at, end);
      }
      found.headerBytes += end - at;
      if (found.headerBytes > kMostHeaderBytes) return std::nullopt;
    }
    if (code == kStartOfScan) {
      found.data = end;
      return frame ? std::optional<Segments>(found) : std::nullopt;
    }
    at = end;
  }
  return std::nullopt;
}

// The restart markers of the scan (each one's 0xFF byte) and the marker
// that ends it; nullopt unless there are exactly intervals - 1 of them in
// order and the scan ends in the end of the image.
struct ScanIndex {
  std::vector<std::size_t> restarts;
  std::size_t end = 0;
};

std::optional<ScanIndex> IndexScan(FileBytes file, std::size_t data, std::size_t intervals) {
  ScanIndex index;
  index.restarts.reserve(intervals - 1);
  const BYTE* const bytes = file.data();
  std::size_t at = data;
  for (;;) {
    const void* found = std::memchr(bytes + at, kMarker, file.size() - at);
    if (found == nullptr) return std::nullopt;
    at = static_cast<std::size_t>(static_cast<const BYTE*>(found) - bytes);
    if (at + 1 >= file.size()) return std::nullopt;
    const BYTE code = bytes[at + 1];
    if (code == kStuffed) {
      at += 2;
    } else if (code == kMarker) {
      // Fill bytes: libjpeg's fast path reads them as a marker, its slow
      // path skips them, and a band's buffer stands elsewhere than the
      // file's, so only the one-thread decode can tell what they mean.
      return std::nullopt;
    } else if (code >= kFirstRestart && code <= kLastRestart) {
      if (index.restarts.size() + 1 >= intervals) return std::nullopt;
      if (code - kFirstRestart != static_cast<int>(index.restarts.size() % 8)) return std::nullopt;
      index.restarts.push_back(at);
      at += 2;
    } else {
      if (code != kEndOfImage || index.restarts.size() + 1 != intervals) return std::nullopt;
      index.end = at;
      return index;
    }
  }
}

// How the image is cut. A period is the least run of rows of coding units
// that begins and ends on restart markers; bands are whole periods.
struct BandGrid {
  JDIMENSION unitRows = 0;    // rows of coding units in the image
  JDIMENSION unitHeight = 0;  // pixel rows of one
  JDIMENSION periodRows = 0;  // rows of coding units in a period
  std::size_t periodIntervals = 0;
  std::size_t intervals = 0;
  std::size_t periods = 0;
  std::size_t bands = 0;
  bool overlap = false;  // bands decode a period beyond their inner edges
};

bool IsSubsampled(const jpeg_decompress_struct& header) {
  for (int c = 0; c < header.num_components; ++c) {
    const jpeg_component_info& component = header.comp_info[c];
    if (component.h_samp_factor != header.max_h_samp_factor || component.v_samp_factor != header.max_v_samp_factor) {
      return true;
    }
  }
  return false;
}

// The checks both kinds of band share, and the height of a row of coding
// units; nullopt for a file the bands do not decode.
std::optional<JDIMENSION> UnitHeight(const jpeg_decompress_struct& header, unsigned threads) {
  if (threads < 2 || header.progressive_mode || header.arith_code) return std::nullopt;
  if (header.comps_in_scan != header.num_components || header.buffered_image ||
      header.scale_num != header.scale_denom) {
    return std::nullopt;
  }
  if (std::int64_t{header.output_width} * header.output_height < kLeastPixels) return std::nullopt;
  if (header.MCUs_per_row == 0 || header.MCU_rows_in_scan == 0) return std::nullopt;
  if (header.comps_in_scan == 1) {
    // One component's scan codes its blocks one by one.
    if (header.max_h_samp_factor != 1 || header.max_v_samp_factor != 1) return std::nullopt;
    return JDIMENSION{DCTSIZE};
  }
  return static_cast<JDIMENSION>(header.max_v_samp_factor) * DCTSIZE;
}

// Bands of restart intervals.
std::optional<BandGrid> PlanRestartGrid(const jpeg_decompress_struct& header, unsigned threads) {
  const std::optional<JDIMENSION> unitHeight = UnitHeight(header, threads);
  if (!unitHeight || header.restart_interval == 0) return std::nullopt;
  BandGrid grid;
  grid.unitHeight = *unitHeight;
  const std::size_t unitsPerRow = header.MCUs_per_row;
  grid.unitRows = header.MCU_rows_in_scan;
  const std::size_t interval = header.restart_interval;
  const std::size_t common = std::gcd(interval, unitsPerRow);
  grid.periodRows = static_cast<JDIMENSION>(interval / common);
  grid.periodIntervals = unitsPerRow / common;
  grid.intervals = (unitsPerRow * grid.unitRows + interval - 1) / interval;
  grid.periods = (grid.unitRows + grid.periodRows - 1) / grid.periodRows;
  grid.overlap = IsSubsampled(header);
  grid.bands = std::min<std::size_t>(threads, grid.periods / (grid.overlap ? 2 : 1));
  if (grid.bands < 2) return std::nullopt;
  return grid;
}

// Bands of rows of coding units, found by a pass over the codes. There are
// more bands than threads: the first ones decode while the pass goes on.
std::optional<BandGrid> PlanWalkedGrid(const jpeg_decompress_struct& header, unsigned threads) {
  const std::optional<JDIMENSION> unitHeight = UnitHeight(header, threads);
  if (!unitHeight || header.restart_interval != 0) return std::nullopt;
  BandGrid grid;
  grid.unitHeight = *unitHeight;
  grid.unitRows = header.MCU_rows_in_scan;
  grid.periodRows = 1;
  grid.periods = grid.unitRows;
  grid.overlap = IsSubsampled(header);
  grid.bands =
      std::min<std::size_t>(std::size_t{4} * std::min(threads, kWalkWorkers), grid.periods / (grid.overlap ? 2 : 1));
  if (grid.bands < 2) return std::nullopt;
  return grid;
}

// One band: the periods it keeps, the periods its file holds, and rows.
struct Band {
  std::size_t firstPeriod = 0;  // of its file
  std::size_t endPeriod = 0;
  JDIMENSION firstRow = 0;   // of its file, in the image
  JDIMENSION rows = 0;       // of its file
  JDIMENSION firstKept = 0;  // in the image
  JDIMENSION endKept = 0;
};

Band BandAt(const BandGrid& grid, std::size_t index, JDIMENSION height) {
  const std::size_t kept = index * grid.periods / grid.bands;
  const std::size_t keptEnd = (index + 1) * grid.periods / grid.bands;
  const std::size_t reach = grid.overlap ? 1 : 0;
  Band band;
  band.firstPeriod = kept - std::min(kept, reach);
  band.endPeriod = std::min(grid.periods, keptEnd + reach);
  const auto rowOf = [&](std::size_t period) {
    return static_cast<JDIMENSION>(
        std::min<std::size_t>(std::size_t{height}, period * grid.periodRows * std::size_t{grid.unitHeight}));
  };
  band.firstRow = rowOf(band.firstPeriod);
  band.rows = rowOf(band.endPeriod) - band.firstRow;
  band.firstKept = rowOf(kept);
  band.endKept = rowOf(keptEnd);
  return band;
}

// The segments up to the coded data, with the band's height.
void AppendBandHeader(FileBytes file, const Segments& segments, const Band& band, std::vector<BYTE>& out) {
  const std::size_t at = out.size();
  for (const auto& [from, end] : segments.copied) {
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(from),
               file.begin() + static_cast<std::ptrdiff_t>(end));
  }
  // Frame header: marker, length, precision, then the height.
  out[at + segments.frame + 5] = static_cast<BYTE>(band.rows >> 8);
  out[at + segments.frame + 6] = static_cast<BYTE>(band.rows);
}

// The band's own file: the segments up to the coded data with the band's
// height, its intervals with restart markers renumbered from zero, and
// the end of the image.
std::vector<BYTE> BandFile(FileBytes file, const Segments& segments, const ScanIndex& index, const BandGrid& grid,
                           const Band& band) {
  const std::size_t first = band.firstPeriod * grid.periodIntervals;
  const std::size_t end = std::min(grid.intervals, band.endPeriod * grid.periodIntervals);
  const std::size_t from = first == 0 ? segments.data : index.restarts[first - 1] + 2;
  const std::size_t to = end == grid.intervals ? index.end : index.restarts[end - 1];
  std::vector<BYTE> out;
  out.reserve(segments.headerBytes + (to - from) + 2);
  AppendBandHeader(file, segments, band, out);
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(from),
             file.begin() + static_cast<std::ptrdiff_t>(to));
  for (std::size_t i = first; i + 1 < end; ++i) {
    out[index.restarts[i] - from + segments.headerBytes + 1] = static_cast<BYTE>(kFirstRestart + (i - first) % 8);
  }
  out.push_back(kMarker);
  out.push_back(kEndOfImage);
  return out;
}

// What every band shares; read only while bands run.
struct BandJob {
  const jpeg_decompress_struct* header = nullptr;
  const EngineLimits* limits = nullptr;
  JpegRowConversion convert = nullptr;
  GpBitmap* bitmap = nullptr;
};

struct BandDecoder {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager errors{};

  BandDecoder() = default;
  BandDecoder(const BandDecoder&) = delete;
  BandDecoder& operator=(const BandDecoder&) = delete;
  ~BandDecoder() { jpeg_destroy_decompress(&cinfo); }
};

// The band's file decoded like the whole one; its kept rows go to the
// bitmap. The setjmp frame: libjpeg errors and warnings come back here.
bool RunBand(BandDecoder& decoder, const std::vector<BYTE>& bytes, const Band& band, const BandJob& job) {
  jpeg_decompress_struct& cinfo = decoder.cinfo;
  const jpeg_decompress_struct& header = *job.header;
  cinfo.err = InstallJpegErrorManager(decoder.errors, UnknownImageFormat);
  if (setjmp(decoder.errors.jump)) return false;

  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = static_cast<long>(job.limits->maxJpegMemoryBytes);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (cinfo.image_width != header.image_width || cinfo.image_height != band.rows ||
      cinfo.jpeg_color_space != header.jpeg_color_space || cinfo.num_components != header.num_components) {
    return false;
  }
  cinfo.out_color_space = header.out_color_space;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != header.output_width || cinfo.output_components != header.output_components) return false;

  const JDIMENSION stride = cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components);
  JSAMPARRAY scratch = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, stride, 1);
  const JDIMENSION dropped = band.firstKept - band.firstRow;
  while (cinfo.output_scanline < dropped) {
    if (jpeg_read_scanlines(&cinfo, scratch, 1) != 1) return false;
  }
  const JDIMENSION end = band.endKept - band.firstRow;
  const bool inverted = cinfo.saw_Adobe_marker != 0;
  constexpr JDIMENSION kRowsACall = 16;
  JSAMPROW rows[kRowsACall];
  while (cinfo.output_scanline < end) {
    const JDIMENSION at = cinfo.output_scanline;
    const auto y = static_cast<INT>(band.firstRow + at);
    if (job.convert != nullptr) {
      if (jpeg_read_scanlines(&cinfo, scratch, 1) != 1) return false;
      job.convert(scratch[0], cinfo.output_width, inverted, job.bitmap->Row(y));
      continue;
    }
    const JDIMENSION count = std::min(kRowsACall, end - at);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = job.bitmap->Row(y + static_cast<INT>(i));
    if (jpeg_read_scanlines(&cinfo, rows, count) == 0) return false;
  }
  // The rows beyond the kept ones, and the end of the band's file, are read
  // as the one-thread decode reads them, so that stray bytes after the
  // band's last interval refuse the band as they refuse the file.
  while (cinfo.output_scanline < cinfo.output_height) {
    if (jpeg_read_scanlines(&cinfo, scratch, 1) != 1) return false;
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

bool DecodeBand(const std::vector<BYTE>& bytes, const Band& band, const BandJob& job) {
  BandDecoder decoder;
  return RunBand(decoder, bytes, band, job);
}

// How far the pass over the codes has come, for the bands that wait on it.
class WalkProgress {
 public:
  void Tell(std::size_t rows) {
    const std::lock_guard<std::mutex> lock(mutex_);
    rows_ = rows;
    changed_.notify_all();
  }
  void Fail() {
    const std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    changed_.notify_all();
  }
  // False when the pass failed.
  bool WaitFor(std::size_t rows) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || rows_ >= rows; });
    return !failed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t rows_ = 0;
  bool failed_ = false;
};

bool DecodeRestartBands(FileBytes file, const Segments& segments, const jpeg_decompress_struct& header,
                        const BandGrid& grid, const BandJob& job) {
  const std::optional<ScanIndex> index = IndexScan(file, segments.data, grid.intervals);
  if (!index) return false;
  std::vector<char> decoded(grid.bands, 0);
  RunTasks(grid.bands, [&](std::size_t i, std::size_t) {
    try {
      const Band band = BandAt(grid, i, header.output_height);
      decoded[i] = DecodeBand(BandFile(file, segments, *index, grid, band), band, job) ? 1 : 0;
    } catch (const std::bad_alloc&) {
      decoded[i] = 0;
    }
  });
  return std::all_of(decoded.begin(), decoded.end(), [](char ok) { return ok != 0; });
}

// Task 0 walks the codes; task i decodes band i - 1 once the walk has
// passed its rows.
bool DecodeWalkedBands(FileBytes file, const Segments& segments, const jpeg_decompress_struct& header,
                       const BandGrid& grid, const BandJob& job) {
  std::optional<ScanRows> rows = ScanRows::Prepare(file, segments.data, header);
  if (!rows) return false;
  WalkProgress progress;
  // The bands are told when the walk has passed the last row one of them needs.
  std::vector<char> awaited(rows->Rows() + 1, 0);
  for (std::size_t i = 0; i < grid.bands; ++i) awaited[BandAt(grid, i, header.output_height).endPeriod] = 1;
  std::vector<char> decoded(grid.bands, 0);
  RunTasks(
      grid.bands + 1,
      [&](std::size_t task, std::size_t) {
        if (task == 0) {
          const auto tell = [&](std::size_t done) {
            if (awaited[done] != 0) progress.Tell(done);
          };
          if (!rows->Walk(tell)) progress.Fail();
          return;
        }
        const std::size_t i = task - 1;
        try {
          const Band band = BandAt(grid, i, header.output_height);
          if (!progress.WaitFor(band.endPeriod)) return;
          std::vector<BYTE> bytes;
          AppendBandHeader(file, segments, band, bytes);
          if (!rows->AppendRows(band.firstPeriod, band.endPeriod, bytes)) return;
          bytes.push_back(kMarker);
          bytes.push_back(kEndOfImage);
          decoded[i] = DecodeBand(bytes, band, job) ? 1 : 0;
        } catch (const std::bad_alloc&) {
          decoded[i] = 0;
        }
      },
      kWalkWorkers);
  return std::all_of(decoded.begin(), decoded.end(), [](char ok) { return ok != 0; });
}

}  // namespace

bool DecodeJpegInBands(FileBytes file, const jpeg_decompress_struct& header, const EngineLimits& limits,
                       JpegRowConversion convert, GpBitmap& bitmap) {
  const unsigned threads = CodecThreads();
  const std::optional<BandGrid> restartGrid = PlanRestartGrid(header, threads);
  const std::optional<BandGrid> walkedGrid = restartGrid ? std::nullopt : PlanWalkedGrid(header, threads);
  if (!restartGrid && !walkedGrid) return false;
  const std::optional<Segments> segments = FindSegments(file);
  if (!segments || header.src == nullptr ||
      header.src->next_input_byte != file.data() + static_cast<std::ptrdiff_t>(segments->data)) {
    return false;
  }
  const BandJob job{&header, &limits, convert, &bitmap};
  try {
    if (restartGrid) return DecodeRestartBands(file, *segments, header, *restartGrid, job);
    return DecodeWalkedBands(file, *segments, header, *walkedGrid, job);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace Gdiplus::codecs
