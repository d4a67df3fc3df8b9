// PNG writing: our own chunk writer on libdeflate. The bitmap decides the
// file's kind so that a trimmed file keeps what it was:
// - 8-bit indexed: a gray PNG when the palette is a gray ramp (with tRNS
//   when one ramp entry is fully transparent), else a palette PNG at the
//   smallest bit depth that holds the palette, with tRNS for alpha;
// - 32-bit ARGB: RGB when every alpha is 255, else RGBA.
// Rows are built in one pass; truecolour and 8-bit gray rows get the
// adaptive filter, palette and low-depth rows none. The bitmap's metadata
// goes into the chunks PngMetadata.h plans around them.
#include "gdiplus/codecs/Codecs.h"
#include "gdiplus/codecs/GrayRamp.h"
#include "gdiplus/codecs/IndexedRows.h"
#include "gdiplus/codecs/PngChunks.h"
#include "gdiplus/codecs/PngFilter.h"
#include "gdiplus/codecs/PngMetadata.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <new>

namespace Gdiplus::codecs {
namespace {

// The choice of colour type and depth for an indexed bitmap, made before any row is packed.
struct IndexedPlan {
  PngHeader header;
  std::vector<ARGB> palette;  // covers every index the pixels use
  int transparentGray = -1;   // the gray sample tRNS names, or -1
};

// Depths PNG allows for indices: 5 entries need 4 bits, as 2 bits reach only index 3, and 17
// entries need 8.
BYTE SmallestDepthFor(std::size_t entries) {
  if (entries <= 2) return 1;
  if (entries <= 4) return 2;
  if (entries <= 16) return 4;
  return 8;
}

BYTE AlphaOf(ARGB entry) { return static_cast<BYTE>(entry >> 24); }

IndexedPlan PlanIndexed(const GpBitmap& bitmap) {
  IndexedPlan plan;
  plan.header.width = static_cast<std::uint32_t>(bitmap.Width());
  plan.header.height = static_cast<std::uint32_t>(bitmap.Height());
  plan.palette = PaletteCoveringPixels(bitmap);

  // Gray works only if tRNS can express the alpha, and for gray it names a single sample that is
  // fully transparent. With 16 entries, 16 opaque ones pass, and so do 15 plus one of alpha 0. One
  // entry of alpha 128 or two clear entries fall through to a palette file.
  if (const int rampDepth = GrayRampDepth(plan.palette); rampDepth != 0) {
    const auto opaque =
        std::count_if(plan.palette.begin(), plan.palette.end(), [](ARGB e) { return AlphaOf(e) == 255; });
    const auto clear = std::find_if(plan.palette.begin(), plan.palette.end(), [](ARGB e) { return AlphaOf(e) == 0; });
    const auto entries = static_cast<std::ptrdiff_t>(plan.palette.size());
    if (opaque == entries || (opaque == entries - 1 && clear != plan.palette.end())) {
      plan.header.colourType = PngColourType::Gray;
      plan.header.bitDepth = static_cast<BYTE>(rampDepth);
      // In a ramp the entry's index is also its gray sample, so the index can be stored as the
      // sample.
      if (clear != plan.palette.end()) plan.transparentGray = static_cast<int>(clear - plan.palette.begin());
      return plan;
    }
  }
  plan.header.colourType = PngColourType::Palette;
  plan.header.bitDepth = SmallestDepthFor(plan.palette.size());
  return plan;
}

// PLTE holds red, green, blue and no alpha: 0x80102030 becomes 10 20 30 in hex.
std::vector<BYTE> PaletteChunk(const std::vector<ARGB>& palette) {
  std::vector<BYTE> data;
  data.reserve(palette.size() * 3);
  for (const ARGB entry : palette) {
    data.push_back(static_cast<BYTE>(entry >> 16));
    data.push_back(static_cast<BYTE>(entry >> 8));
    data.push_back(static_cast<BYTE>(entry));
  }
  return data;
}

// Alpha of the entries up to the last one that is not opaque; empty when
// all are.
std::vector<BYTE> PaletteAlphaChunk(const std::vector<ARGB>& palette) {
  // Searching from the back, base() points just past the entry found. Alphas 255, 0, 255, 128, 255
  // give the first four; PNG takes entries beyond the end of tRNS as opaque. With no such entry
  // base() is begin(), and the empty result makes WriteFile leave tRNS out.
  const auto lastClear =
      std::find_if(palette.rbegin(), palette.rend(), [](ARGB entry) { return AlphaOf(entry) != 255; });
  std::vector<BYTE> data;
  std::transform(palette.begin(), lastClear.base(), std::back_inserter(data), AlphaOf);
  return data;
}

bool AllOpaque(const GpBitmap& bitmap) {
  const auto width = static_cast<std::size_t>(bitmap.Width());
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* row = bitmap.Row(y);
    // The AND stays 255 only if every alpha in the row is 255; testing it once per row keeps the
    // inner loop free of branches.
    BYTE all = 255;
    for (std::size_t x = 0; x < width; ++x) all &= row[4 * x + 3];
    if (all != 255) return false;
  }
  return true;
}

// The bitmap stores blue, green, red, alpha; PNG wants red first. Alpha is dropped, so this is
// only for bitmaps that passed AllOpaque.
void ToRgbRow(const BYTE* bgra, std::size_t width, BYTE* out) {
  for (std::size_t x = 0; x < width; ++x) {
    out[3 * x] = bgra[4 * x + 2];
    out[3 * x + 1] = bgra[4 * x + 1];
    out[3 * x + 2] = bgra[4 * x];
  }
}

void ToRgbaRow(const BYTE* bgra, std::size_t width, BYTE* out) {
  for (std::size_t x = 0; x < width; ++x) {
    out[4 * x] = bgra[4 * x + 2];
    out[4 * x + 1] = bgra[4 * x + 1];
    out[4 * x + 2] = bgra[4 * x];
    out[4 * x + 3] = bgra[4 * x + 3];
  }
}

// The rows of the file, each a filter type byte and its samples.
struct Scanlines {
  // Not initialised: every line, filter byte included, must be written before View() is
  // compressed.
  std::unique_ptr<BYTE[]> bytes;
  std::size_t rowBytes = 0;
  std::size_t rows = 0;

  Scanlines(std::size_t rowBytesIn, std::size_t rowsIn)
      : bytes(std::make_unique_for_overwrite<BYTE[]>((rowBytesIn + 1) * rowsIn)), rowBytes(rowBytesIn), rows(rowsIn) {}
  BYTE* Line(std::size_t y) { return bytes.get() + y * (rowBytes + 1); }
  std::span<const BYTE> View() const { return {bytes.get(), (rowBytes + 1) * rows}; }
};

// Compresses first, then writes the chunks in the order PNG demands: PLTE before tRNS, both before
// IDAT. The file is built in a local vector and swapped in last, so out keeps its old content on
// failure.
Status WriteFile(const PngHeader& header, std::span<const BYTE> palette, std::span<const BYTE> transparency,
                 const Scanlines& scanlines, const PropertyItems& items, std::vector<BYTE>& out) {
  ZlibStream stream;
  if (!CompressScanlines(scanlines.View(), stream)) return GenericError;
  const PngMetadataChunks metadata(items, header, palette.size() / 3, std::time(nullptr));
  std::vector<BYTE> file;
  // Each chunk costs 12 bytes of framing. A full IDAT of 1 MiB adds 16 bytes here, and the 128
  // cover the signature and the other chunks; metadata isn't counted and may make the vector grow.
  file.reserve(stream.size + stream.size / 65536 + palette.size() + transparency.size() + 128);
  PngFileWriter writer(file);
  writer.Signature();
  writer.Header(header);
  metadata.Write(PngPlace::BeforePalette, writer);
  if (!palette.empty()) writer.Chunk("PLTE", palette);
  if (!transparency.empty()) writer.Chunk("tRNS", transparency);
  metadata.Write(PngPlace::BeforeData, writer);
  writer.ImageData(stream.View());
  metadata.Write(PngPlace::AfterData, writer);
  writer.End();
  out.swap(file);
  return Ok;
}

Status EncodeIndexed(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  const IndexedPlan plan = PlanIndexed(bitmap);
  const auto width = static_cast<std::size_t>(bitmap.Width());
  const int depth = plan.header.bitDepth;
  // Rounds up to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2.
  Scanlines scanlines((width * static_cast<std::size_t>(depth) + 7) / 8, plan.header.height);

  // At 8 bits an index is a whole sample, so the bitmap's rows can go to the filter without
  // packing.
  const bool filtered = plan.header.colourType == PngColourType::Gray && depth == 8;
  if (filtered) {
    AdaptiveRowFilter filter(width, 1);
    // PNG defines the row above the first one as zeros.
    const std::vector<BYTE> zeros(width, 0);
    for (INT y = 0; y < bitmap.Height(); ++y) {
      filter.Filter(bitmap.Row(y), y == 0 ? zeros.data() : bitmap.Row(y - 1),
                    scanlines.Line(static_cast<std::size_t>(y)));
    }
  } else {
    for (INT y = 0; y < bitmap.Height(); ++y) {
      BYTE* line = scanlines.Line(static_cast<std::size_t>(y));
      // Unfiltered rows need their type byte too.
      line[0] = static_cast<BYTE>(PngFilterType::None);
      PackIndexRow(bitmap.Row(y), width, static_cast<unsigned>(depth), line + 1);
    }
  }

  if (plan.header.colourType == PngColourType::Gray) {
    std::vector<BYTE> transparency;
    // For gray, tRNS is one 16-bit big-endian sample; samples here have at most 8 bits, so the
    // high byte is 0.
    if (plan.transparentGray >= 0) transparency = {0, static_cast<BYTE>(plan.transparentGray)};
    return WriteFile(plan.header, {}, transparency, scanlines, bitmap.Properties(), out);
  }
  return WriteFile(plan.header, PaletteChunk(plan.palette), PaletteAlphaChunk(plan.palette), scanlines,
                   bitmap.Properties(), out);
}

Status EncodeTruecolour(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  const bool opaque = AllOpaque(bitmap);
  const std::size_t channels = opaque ? 3 : 4;
  const auto width = static_cast<std::size_t>(bitmap.Width());
  const auto height = static_cast<std::size_t>(bitmap.Height());
  const PngHeader header{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 8,
                         opaque ? PngColourType::Rgb : PngColourType::Rgba};
  Scanlines scanlines(width * channels, height);

  AdaptiveRowFilter filter(width * channels, channels);
  // Two converted rows that swap roles. The filter needs the unfiltered row above in file order,
  // so the last converted row is kept as prior. Both start as zeros, which serves row 0.
  std::vector<BYTE> rows(2 * width * channels, 0);
  BYTE* current = rows.data();
  BYTE* prior = current + width * channels;
  for (std::size_t y = 0; y < height; ++y) {
    const BYTE* source = bitmap.Row(static_cast<INT>(y));
    if (opaque) {
      ToRgbRow(source, width, current);
    } else {
      ToRgbaRow(source, width, current);
    }
    filter.Filter(current, prior, scanlines.Line(y));
    std::swap(current, prior);
  }
  return WriteFile(header, {}, {}, scanlines, bitmap.Properties(), out);
}

}  // namespace

// Takes only the two formats below. Allocation failures from planning, packing or compressing end
// here as a status.
Status EncodePng(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  try {
    switch (bitmap.Format()) {
      case PixelFormat8bppIndexed:
        return EncodeIndexed(bitmap, out);
      case PixelFormat32bppARGB:
        return EncodeTruecolour(bitmap, out);
      default:
        return InvalidParameter;
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

}  // namespace Gdiplus::codecs
