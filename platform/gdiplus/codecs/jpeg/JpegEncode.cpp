// JPEG writing on libjpeg-turbo: baseline with optimised Huffman tables, at
// the quantisation tables and sampling of the file the bitmap came from
// (else quality 90 and 4:2:0), with the file's metadata (JpegMetadata.h).
// A 32-bit ARGB bitmap goes to libjpeg row by row as blue, green, red, x
// (alpha dropped); an indexed bitmap whose palette is a gray ramp becomes a
// gray file; other indexed bitmaps are expanded through their palette.
//
// A small image is one run of libjpeg, which makes its own optimised tables
// in a second pass. A larger one is cut into horizontal strips of whole
// rows of coding units, each strip an independent run of libjpeg, on as
// many threads as there are processors:
// 1. every strip's symbols are counted (JpegHuffman.h), and one set of
//    optimal tables made from the sum;
// 2. every strip is coded with those tables;
// 3. the strips are joined into one scan with restart markers between
//    them: a strip starts its DC predictions from zero and ends on a byte
//    boundary, as each restart interval does, so the file decodes to the
//    pixels a one-piece encoding with those tables gives.
// The strips depend only on the image's size and sampling, so the file is
// the same for any number of threads.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/GrayRamp.h"
#include "gdiplus/codecs/common/ParallelTasks.h"
#include "gdiplus/codecs/jpeg/JpegErrors.h"
#include "gdiplus/codecs/jpeg/JpegHuffman.h"
#include "gdiplus/codecs/jpeg/JpegMarkers.h"
#include "gdiplus/codecs/jpeg/JpegMetadata.h"
#include "gdiplus/codecs/jpeg/JpegVectorDestination.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>

namespace Gdiplus::codecs {
namespace {

constexpr int kQuality = 90;

// About this many pixels make a strip: enough for a run of libjpeg to be
// cheap beside its work, few enough that a photograph of a few megapixels
// gives every processor strips.
constexpr std::int64_t kStripPixels = std::int64_t{1} << 18;

// A restart interval counts coding units in 16 bits.
constexpr unsigned kMostUnitsPerInterval = 65535;

using jpeg_marker::kBaselineFrame;
using jpeg_marker::kEndOfImage;
using jpeg_marker::kFirstRestart;
using jpeg_marker::kMarker;
using jpeg_marker::kRestartInterval;
using jpeg_marker::kStartOfImage;
using jpeg_marker::kStartOfScan;

// How the bitmap's rows reach libjpeg.
enum class RowSource {
  Direct,       // 32-bit ARGB rows as they are, or 8-bit indices that are gray levels
  GrayLevels,   // indices mapped to the gray levels of a smaller ramp
  PaletteBgrx,  // indices expanded to blue, green, red, x
};

// What every run over the bitmap shares; read only while runs go on.
struct RowFeed {
  const GpBitmap* bitmap = nullptr;
  RowSource source = RowSource::Direct;
  J_COLOR_SPACE colourSpace = JCS_EXT_BGRX;
  int components = 4;
  std::array<BYTE, 256 * 4> lookup{};  // gray level or BGRX of each index
};

// Chooses how rows are fed and fills the lookup table; indices beyond the
// palette are black.
RowFeed PlanRows(const GpBitmap& bitmap) {
  RowFeed feed;
  feed.bitmap = &bitmap;
  if (bitmap.Format() == PixelFormat32bppARGB) return feed;
  const std::vector<ARGB>& palette = bitmap.Palette();
  if (const int rampDepth = GrayRampDepth(palette); rampDepth != 0) {
    feed.source = rampDepth == 8 ? RowSource::Direct : RowSource::GrayLevels;
    feed.colourSpace = JCS_GRAYSCALE;
    feed.components = 1;
    for (std::size_t index = 0; index < palette.size(); ++index) {
      feed.lookup[index] = GrayLevel(static_cast<unsigned>(index), rampDepth);
    }
    return feed;
  }
  feed.source = RowSource::PaletteBgrx;
  for (std::size_t index = 0; index < palette.size() && index < 256; ++index) {
    feed.lookup[4 * index] = static_cast<BYTE>(palette[index]);
    feed.lookup[4 * index + 1] = static_cast<BYTE>(palette[index] >> 8);
    feed.lookup[4 * index + 2] = static_cast<BYTE>(palette[index] >> 16);
  }
  return feed;
}

// Row y as libjpeg takes it; scratch has room for one converted row.
JSAMPROW RowFor(const RowFeed& feed, INT y, std::vector<BYTE>& scratch) {
  // libjpeg only reads the rows it is given, whatever the pointer's constness.
  BYTE* pixels = const_cast<BYTE*>(feed.bitmap->Row(y));
  const auto width = static_cast<std::size_t>(feed.bitmap->Width());
  switch (feed.source) {
    case RowSource::Direct:
      return pixels;
    case RowSource::GrayLevels:
      for (std::size_t x = 0; x < width; ++x) scratch[x] = feed.lookup[pixels[x]];
      return scratch.data();
    case RowSource::PaletteBgrx:
      for (std::size_t x = 0; x < width; ++x) {
        const BYTE* colour = &feed.lookup[4 * std::size_t{pixels[x]}];
        BYTE* out = &scratch[4 * x];
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out[3] = 0;
      }
      return scratch.data();
  }
  return pixels;
}

// How the strips of a bitmap are cut: rowsPerStrip rows each (the last
// one may have fewer), each strip unitsPerStrip coding units.
struct StripLayout {
  INT rowsPerStrip = 0;
  std::size_t strips = 1;
  unsigned unitsPerStrip = 0;
};

// The coding unit's size in pixels: one 8 x 8 block of a gray file; of a
// colour file as many blocks as the luminance has samples to each
// chrominance one (libjpeg's default is 4:2:0).
std::pair<INT, INT> CodingUnit(const RowFeed& feed, const JpegWritePlan& plan) {
  if (feed.colourSpace == JCS_GRAYSCALE) return {8, 8};
  if (!plan.sampling) return {16, 16};
  int horizontal = 1;
  int vertical = 1;
  for (std::size_t component = 0; component < 3; ++component) {
    horizontal = std::max(horizontal, (*plan.sampling)[2 * component]);
    vertical = std::max(vertical, (*plan.sampling)[2 * component + 1]);
  }
  return {8 * horizontal, 8 * vertical};
}

StripLayout LayoutFor(const GpBitmap& bitmap, const RowFeed& feed, const JpegWritePlan& plan) {
  const auto [unitWidth, unitHeight] = CodingUnit(feed, plan);
  const std::int64_t unitsPerRow = (std::int64_t{bitmap.Width()} + unitWidth - 1) / unitWidth;
  const std::int64_t pixelsPerUnitRow = std::int64_t{bitmap.Width()} * unitHeight;
  const std::int64_t unitRows = std::clamp<std::int64_t>((kStripPixels + pixelsPerUnitRow - 1) / pixelsPerUnitRow, 1,
                                                         kMostUnitsPerInterval / unitsPerRow);
  StripLayout layout;
  layout.rowsPerStrip = static_cast<INT>(unitRows * unitHeight);
  layout.strips = static_cast<std::size_t>((bitmap.Height() + layout.rowsPerStrip - 1) / layout.rowsPerStrip);
  layout.unitsPerStrip = static_cast<unsigned>(unitRows * unitsPerRow);
  return layout;
}

// What one run of libjpeg writes: the whole file, or one strip of it.
struct RunPlan {
  INT firstRow = 0;
  INT rows = 0;
  bool fileHeader = true;                 // JFIF, tables and metadata: the file's first piece
  bool optimise = false;                  // libjpeg's own optimised tables, in a second pass
  const HuffmanTables* tables = nullptr;  // tables to code with, else the standard ones
  HuffmanCounts* counts = nullptr;        // count the symbols instead of coding them
  unsigned units = 0;                     // coding units the run must have (0: any)
};

// One compressor and what it writes; a worker thread's runs one after
// another use the same one.
struct JpegRun {
  jpeg_compress_struct cinfo{};
  bool created = false;
  JpegErrorManager errors{};
  JpegVectorDestination destination{};
  std::vector<BYTE> output;
  std::vector<BYTE> scratch;
  std::optional<SymbolCounter> counter;

  JpegRun() = default;
  JpegRun(const JpegRun&) = delete;
  JpegRun& operator=(const JpegRun&) = delete;
  ~JpegRun() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

// The setjmp frame: libjpeg errors come back here.
Status RunJpeg(JpegRun& run, const RowFeed& feed, const JpegWritePlan& plan, const RunPlan& what) {
  jpeg_compress_struct& cinfo = run.cinfo;
  cinfo.err = InstallJpegErrorManager(run.errors, GenericError);
  if (setjmp(run.errors.jump)) return run.errors.status;

  if (run.created) {
    jpeg_abort_compress(&cinfo);  // back to the start, whatever the run before left
  } else {
    jpeg_create_compress(&cinfo);
    run.created = true;
  }
  UseVectorDestination(cinfo, run.destination, run.output);

  cinfo.image_width = static_cast<JDIMENSION>(feed.bitmap->Width());
  cinfo.image_height = static_cast<JDIMENSION>(what.rows);
  cinfo.in_color_space = feed.colourSpace;
  cinfo.input_components = feed.components;
  jpeg_set_defaults(&cinfo);
  ApplyJpegPlan(cinfo, plan, kQuality);
  cinfo.optimize_coding = what.optimise ? TRUE : FALSE;
  if (what.tables != nullptr) UseTables(cinfo, *what.tables);
  if (!what.fileHeader) {
    cinfo.write_JFIF_header = FALSE;
    jpeg_suppress_tables(&cinfo, TRUE);
  }

  jpeg_start_compress(&cinfo, TRUE);
  // A strip must have exactly the coding units of a restart interval.
  if (what.units != 0 && cinfo.MCUs_per_row * cinfo.MCU_rows_in_scan != what.units) return GenericError;
  if (what.counts != nullptr) run.counter.emplace(*what.counts).TakeOver(cinfo);
  if (what.fileHeader) WriteJpegMarkers(cinfo, plan);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = RowFor(feed, what.firstRow + static_cast<INT>(cinfo.next_scanline), run.scratch);
    if (jpeg_write_scanlines(&cinfo, &row, 1) != 1) return GenericError;
  }
  jpeg_finish_compress(&cinfo);
  return Ok;
}

Status Run(JpegRun& run, const RowFeed& feed, const JpegWritePlan& plan, const RunPlan& what, std::vector<BYTE>& out) {
  try {
    run.scratch.resize(static_cast<std::size_t>(feed.bitmap->Width()) * 4);
    run.output.clear();
    if (const Status status = RunJpeg(run, feed, plan, what); status != Ok) return status;
    out.swap(run.output);
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

Status Run(const RowFeed& feed, const JpegWritePlan& plan, const RunPlan& what, std::vector<BYTE>& out) {
  try {
    JpegRun run;
    return Run(run, feed, plan, what, out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

// One compressor for each worker thread, made when the worker first needs it.
class WorkerRuns {
 public:
  explicit WorkerRuns(std::size_t workers) : runs_(workers) {}
  JpegRun* For(std::size_t worker) {
    try {
      if (!runs_[worker]) runs_[worker] = std::make_unique<JpegRun>();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return runs_[worker].get();
  }

 private:
  std::vector<std::unique_ptr<JpegRun>> runs_;
};

// Where a piece's scan begins: its SOS marker and the first byte of coded
// data after that segment; nullopt when the piece is not what libjpeg writes.
struct ScanPlace {
  std::size_t segment = 0;
  std::size_t data = 0;
  std::optional<std::size_t> frame;  // the SOF0 marker, when there is one
};

std::optional<ScanPlace> FindScan(const std::vector<BYTE>& piece) {
  if (piece.size() < 4 || piece[0] != kMarker || piece[1] != kStartOfImage) return std::nullopt;
  ScanPlace place;
  for (std::size_t at = 2; at + 4 <= piece.size();) {
    if (piece[at] != kMarker) return std::nullopt;
    const std::size_t length = std::size_t{piece[at + 2]} << 8 | piece[at + 3];
    if (length < 2 || at + 2 + length > piece.size()) return std::nullopt;
    if (piece[at + 1] == kBaselineFrame) place.frame = at;
    if (piece[at + 1] == kStartOfScan) {
      place.segment = at;
      place.data = at + 2 + length;
      return place;
    }
    at += 2 + length;
  }
  return std::nullopt;
}

void AppendU16(std::vector<BYTE>& out, unsigned value) {
  out.push_back(static_cast<BYTE>(value >> 8));
  out.push_back(static_cast<BYTE>(value));
}

// The file from its strips: the first strip's segments up to its scan with
// the image's height and a restart interval, then the coded data of every
// strip with restart markers between them, then the end of the image.
Status JoinStrips(const std::vector<std::vector<BYTE>>& pieces, INT height, unsigned interval, std::vector<BYTE>& out) {
  std::vector<ScanPlace> places;
  std::size_t total = 0;
  for (const std::vector<BYTE>& piece : pieces) {
    const std::optional<ScanPlace> place = FindScan(piece);
    if (!place || piece.size() < place->data + 2 || piece[piece.size() - 2] != kMarker || piece.back() != kEndOfImage) {
      return GenericError;
    }
    places.push_back(*place);
    total += piece.size();
  }
  const ScanPlace& first = places.front();
  if (!first.frame) return GenericError;

  std::vector<BYTE> file;
  file.reserve(total + 2 * pieces.size() + 6);
  const std::vector<BYTE>& head = pieces.front();
  file.insert(file.end(), head.begin(), head.begin() + static_cast<std::ptrdiff_t>(first.segment));
  // SOF0: marker, length, precision, then the height.
  file[*first.frame + 5] = static_cast<BYTE>(height >> 8);
  file[*first.frame + 6] = static_cast<BYTE>(height);
  file.insert(file.end(), {kMarker, kRestartInterval, 0, 4});
  AppendU16(file, interval);
  file.insert(file.end(), head.begin() + static_cast<std::ptrdiff_t>(first.segment),
              head.begin() + static_cast<std::ptrdiff_t>(first.data));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::vector<BYTE>& piece = pieces[i];
    file.insert(file.end(), piece.begin() + static_cast<std::ptrdiff_t>(places[i].data), piece.end() - 2);
    if (i + 1 < pieces.size()) file.insert(file.end(), {kMarker, static_cast<BYTE>(kFirstRestart + i % 8)});
  }
  file.insert(file.end(), {kMarker, kEndOfImage});
  out.swap(file);
  return Ok;
}

Status FirstFailure(const std::vector<Status>& statuses) {
  const auto failed = std::find_if(statuses.begin(), statuses.end(), [](Status s) { return s != Ok; });
  return failed == statuses.end() ? Ok : *failed;
}

Status EncodeInStrips(const RowFeed& feed, const JpegWritePlan& plan, const StripLayout& layout,
                      std::vector<BYTE>& out) {
  const INT height = feed.bitmap->Height();
  const auto strip = [&](std::size_t i) {
    RunPlan what;
    what.firstRow = static_cast<INT>(i) * layout.rowsPerStrip;
    what.rows = std::min(layout.rowsPerStrip, height - what.firstRow);
    what.fileHeader = i == 0;
    what.units = i + 1 < layout.strips ? layout.unitsPerStrip : 0;
    return what;
  };
  std::vector<Status> statuses(layout.strips, Ok);

  // Each worker thread reuses its compressor from strip to strip: no heap
  // is built up and given back for every strip.
  WorkerRuns runs(TaskWorkers(layout.strips));
  std::vector<HuffmanCounts> counts(layout.strips);
  RunTasks(layout.strips, [&](std::size_t i, std::size_t worker) {
    RunPlan what = strip(i);
    what.fileHeader = false;
    what.counts = &counts[i];
    JpegRun* run = runs.For(worker);
    std::vector<BYTE> ignored;
    statuses[i] = run == nullptr ? OutOfMemory : Run(*run, feed, plan, what, ignored);
  });
  if (const Status status = FirstFailure(statuses); status != Ok) return status;
  HuffmanCounts all;
  for (const HuffmanCounts& part : counts) all.Add(part);
  const HuffmanTables tables = OptimalTables(all);

  std::vector<std::vector<BYTE>> pieces(layout.strips);
  RunTasks(layout.strips, [&](std::size_t i, std::size_t worker) {
    RunPlan what = strip(i);
    what.tables = &tables;
    JpegRun* run = runs.For(worker);
    statuses[i] = run == nullptr ? OutOfMemory : Run(*run, feed, plan, what, pieces[i]);
  });
  if (const Status status = FirstFailure(statuses); status != Ok) return status;
  return JoinStrips(pieces, height, layout.unitsPerStrip, out);
}

}  // namespace

Status EncodeJpeg(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  if (bitmap.Format() != PixelFormat8bppIndexed && bitmap.Format() != PixelFormat32bppARGB) return InvalidParameter;
  try {
    const RowFeed feed = PlanRows(bitmap);
    const JpegWritePlan plan = PlanJpegMetadata(bitmap, feed.colourSpace != JCS_GRAYSCALE);
    const StripLayout layout = LayoutFor(bitmap, feed, plan);
    RunPlan whole;
    whole.rows = bitmap.Height();
    whole.optimise = true;
    const Status status = layout.strips > 1 ? EncodeInStrips(feed, plan, layout, out) : Run(feed, plan, whole, out);
    if (status == Ok) AppendJpegTrailer(plan, out);
    return status;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

}  // namespace Gdiplus::codecs
