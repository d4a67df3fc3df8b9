// PNG writing: our own chunk writer on libdeflate. The bitmap decides the
// file's kind so that a trimmed file keeps what it was:
// - 8-bit indexed: a gray PNG when the palette is a gray ramp (with tRNS
//   when one ramp entry is fully transparent), else a palette PNG at the
//   smallest bit depth that holds the palette, with tRNS for alpha;
// - 32-bit ARGB: RGB when every alpha is 255, else RGBA.
// Truecolour and 8-bit gray rows get the adaptive filter, palette and
// low-depth rows none; the rows of a large image are filtered and
// compressed in chunks on several threads (PngChunks.h). The bitmap's metadata
// goes into the chunks PngMetadata.h plans around them.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/GrayRamp.h"
#include "gdiplus/codecs/common/IndexedRows.h"
#include "gdiplus/codecs/png/PngChunks.h"
#include "gdiplus/codecs/png/PngFilter.h"
#include "gdiplus/codecs/png/PngMetadata.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <new>

namespace Gdiplus::codecs {
namespace {

struct IndexedPlan {
  PngHeader header;
  std::vector<ARGB> palette;  // covers every index the pixels use
  int transparentGray = -1;   // the gray sample tRNS names, or -1
};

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

  if (const int rampDepth = GrayRampDepth(plan.palette); rampDepth != 0) {
    const auto opaque =
        std::count_if(plan.palette.begin(), plan.palette.end(), [](ARGB e) { return AlphaOf(e) == 255; });
    const auto clear = std::find_if(plan.palette.begin(), plan.palette.end(), [](ARGB e) { return AlphaOf(e) == 0; });
    const auto entries = static_cast<std::ptrdiff_t>(plan.palette.size());
    if (opaque == entries || (opaque == entries - 1 && clear != plan.palette.end())) {
      plan.header.colourType = PngColourType::Gray;
      plan.header.bitDepth = static_cast<BYTE>(rampDepth);
      if (clear != plan.palette.end()) plan.transparentGray = static_cast<int>(clear - plan.palette.begin());
      return plan;
    }
  }
  plan.header.colourType = PngColourType::Palette;
  plan.header.bitDepth = SmallestDepthFor(plan.palette.size());
  return plan;
}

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
    BYTE all = 255;
    for (std::size_t x = 0; x < width; ++x) all &= row[4 * x + 3];
    if (all != 255) return false;
  }
  return true;
}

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

Status WriteFile(const PngHeader& header, std::span<const BYTE> palette, std::span<const BYTE> transparency,
                 std::size_t rowBytes, const ScanlineMaker& make, const PropertyItems& items, std::vector<BYTE>& out) {
  ZlibStream stream;
  if (!CompressScanlines(header.height, rowBytes, make, stream)) return GenericError;
  const PngMetadataChunks metadata(items, header, palette.size() / 3, std::time(nullptr));
  std::vector<BYTE> file;
  const std::size_t streamBytes = stream.Size();
  file.reserve(streamBytes + streamBytes / 65536 + palette.size() + transparency.size() + 128);
  PngFileWriter writer(file);
  writer.Signature();
  writer.Header(header);
  metadata.Write(PngPlace::BeforePalette, writer);
  if (!palette.empty()) writer.Chunk("PLTE", palette);
  if (!transparency.empty()) writer.Chunk("tRNS", transparency);
  metadata.Write(PngPlace::BeforeData, writer);
  writer.ImageData(std::move(stream));
  metadata.Write(PngPlace::AfterData, writer);
  writer.End();
  out.swap(file);
  return Ok;
}

Status EncodeIndexed(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  const IndexedPlan plan = PlanIndexed(bitmap);
  const auto width = static_cast<std::size_t>(bitmap.Width());
  const auto depth = static_cast<unsigned>(plan.header.bitDepth);
  const std::size_t rowBytes = (width * depth + 7) / 8;

  ScanlineMaker make;
  if (plan.header.colourType == PngColourType::Gray && depth == 8) {
    make = [&bitmap, width](std::size_t first, std::size_t end, BYTE* lines) {
      AdaptiveRowFilter filter(width, 1);
      const std::vector<BYTE> zeros(width, 0);
      for (std::size_t y = first; y < end; ++y) {
        const BYTE* prior = y == 0 ? zeros.data() : bitmap.Row(static_cast<INT>(y - 1));
        filter.Filter(bitmap.Row(static_cast<INT>(y)), prior, lines + (y - first) * (width + 1));
      }
    };
  } else {
    make = [&bitmap, width, depth, rowBytes](std::size_t first, std::size_t end, BYTE* lines) {
      for (std::size_t y = first; y < end; ++y) {
        BYTE* line = lines + (y - first) * (rowBytes + 1);
        line[0] = static_cast<BYTE>(PngFilterType::None);
        PackIndexRow(bitmap.Row(static_cast<INT>(y)), width, depth, line + 1);
      }
    };
  }

  if (plan.header.colourType == PngColourType::Gray) {
    std::vector<BYTE> transparency;
    if (plan.transparentGray >= 0) transparency = {0, static_cast<BYTE>(plan.transparentGray)};
    return WriteFile(plan.header, {}, transparency, rowBytes, make, bitmap.Properties(), out);
  }
  return WriteFile(plan.header, PaletteChunk(plan.palette), PaletteAlphaChunk(plan.palette), rowBytes, make,
                   bitmap.Properties(), out);
}

Status EncodeTruecolour(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  const bool opaque = AllOpaque(bitmap);
  const std::size_t channels = opaque ? 3 : 4;
  const auto width = static_cast<std::size_t>(bitmap.Width());
  const PngHeader header{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(bitmap.Height()), 8,
                         opaque ? PngColourType::Rgb : PngColourType::Rgba};
  const std::size_t rowBytes = width * channels;
  const auto toSamples = opaque ? ToRgbRow : ToRgbaRow;
  // Each range of rows starts from the samples of the row above it.
  const ScanlineMaker make = [&bitmap, width, channels, rowBytes, toSamples](std::size_t first, std::size_t end,
                                                                             BYTE* lines) {
    AdaptiveRowFilter filter(rowBytes, channels);
    std::vector<BYTE> rows(2 * rowBytes, 0);
    BYTE* current = rows.data();
    BYTE* prior = current + rowBytes;
    if (first > 0) toSamples(bitmap.Row(static_cast<INT>(first - 1)), width, prior);
    for (std::size_t y = first; y < end; ++y) {
      toSamples(bitmap.Row(static_cast<INT>(y)), width, current);
      filter.Filter(current, prior, lines + (y - first) * (rowBytes + 1));
      std::swap(current, prior);
    }
  };
  return WriteFile(header, {}, {}, rowBytes, make, bitmap.Properties(), out);
}

}  // namespace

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
