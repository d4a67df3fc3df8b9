// PNG writing: our own chunk writer on libdeflate. The bitmap decides the
// file's kind so that a trimmed file keeps what it was:
// - 8-bit indexed: a gray PNG when the palette is a gray ramp (with tRNS
//   when one ramp entry is fully transparent), else a palette PNG at the
//   smallest bit depth that holds the palette, with tRNS for alpha;
// - 32-bit ARGB at 8 bits a sample, 64-bit ARGB (and 48-bit RGB) at 16:
//   gray when the file it came from was gray (PropertyTagSampleKind) and
//   every pixel still is, else RGB; without alpha when every pixel is
//   opaque, with tRNS when the file had a colour key and one still tells
//   the transparent pixels from the others, else with an alpha channel.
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
#include <array>
#include <cstdint>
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

// The samples of one truecolour pixel of the bitmap: blue, green, red and
// alpha of Sample each (16-bit ones little-endian), or blue, green and red
// of a format without alpha, which is opaque.
template <typename Sample, bool kAlpha>
struct PixelSamples {
  static constexpr std::size_t kSampleBytes = sizeof(Sample);
  static constexpr std::size_t kPixelBytes = kSampleBytes * (kAlpha ? 4 : 3);
  static constexpr unsigned kOpaque = (1u << (8 * kSampleBytes)) - 1;
  static constexpr BYTE kDepth = 8 * kSampleBytes;

  // Channel 0 blue, 1 green, 2 red, 3 alpha.
  static unsigned Get(const BYTE* pixel, std::size_t channel) {
    if (channel == 3 && !kAlpha) return kOpaque;
    const BYTE* at = pixel + channel * kSampleBytes;
    if constexpr (kSampleBytes == 1) {
      return at[0];
    } else {
      return static_cast<unsigned>(at[0] | (at[1] << 8));
    }
  }
  // One sample as PNG stores it, big-endian.
  static BYTE* Put(BYTE* out, unsigned value) {
    if constexpr (kSampleBytes == 2) *out++ = static_cast<BYTE>(value >> 8);
    *out++ = static_cast<BYTE>(value);
    return out;
  }
};

// What the pixels allow the file to be. The colour key is the colour of
// every transparent pixel, red, green, blue.
struct PixelFacts {
  bool opaque = true;
  bool gray = true;
  bool binaryAlpha = true;  // every alpha 0 or opaque
  bool oneKey = true;       // every transparent pixel of one colour
  bool keyFound = false;
  std::array<unsigned, 3> key{};
};

template <typename P>
PixelFacts FactsOf(const GpBitmap& bitmap, bool askGray, bool askKey) {
  PixelFacts facts;
  const auto width = static_cast<std::size_t>(bitmap.Width());
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* pixel = bitmap.Row(y);
    for (std::size_t x = 0; x < width; ++x, pixel += P::kPixelBytes) {
      const unsigned blue = P::Get(pixel, 0);
      const unsigned green = P::Get(pixel, 1);
      const unsigned red = P::Get(pixel, 2);
      const unsigned alpha = P::Get(pixel, 3);
      facts.gray = facts.gray && blue == green && green == red;
      facts.opaque = facts.opaque && alpha == P::kOpaque;
      facts.binaryAlpha = facts.binaryAlpha && (alpha == 0 || alpha == P::kOpaque);
      if (alpha == 0 && facts.oneKey) {
        const std::array<unsigned, 3> colour{red, green, blue};
        if (!facts.keyFound) {
          facts.key = colour;
          facts.keyFound = true;
        }
        facts.oneKey = colour == facts.key;
      }
    }
    const bool keyOpen = askKey && facts.binaryAlpha && facts.oneKey;
    if (!facts.opaque && !(askGray && facts.gray) && !keyOpen) break;  // nothing more to learn
  }
  return facts;
}

// Whether an opaque pixel has the key's colour, which tRNS would make
// transparent.
template <typename P>
bool KeyMeetsOpaquePixel(const GpBitmap& bitmap, const std::array<unsigned, 3>& key) {
  const auto width = static_cast<std::size_t>(bitmap.Width());
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* pixel = bitmap.Row(y);
    for (std::size_t x = 0; x < width; ++x, pixel += P::kPixelBytes) {
      if (P::Get(pixel, 3) != 0 && P::Get(pixel, 2) == key[0] && P::Get(pixel, 1) == key[1] &&
          P::Get(pixel, 0) == key[2]) {
        return true;
      }
    }
  }
  return false;
}

struct TruecolourPlan {
  PngHeader header;
  std::vector<BYTE> transparency;  // tRNS, empty for none
};

BYTE SampleKindOf(const GpBitmap& bitmap) {
  const std::span<const BYTE> kind = BytesOf(bitmap.Properties(), PropertyTagSampleKind);
  return kind.size() == 1 ? kind[0] : BYTE{0};
}

template <typename P>
TruecolourPlan PlanTruecolour(const GpBitmap& bitmap) {
  const BYTE kind = SampleKindOf(bitmap);
  const bool askGray = (kind & kSampleKindGray) != 0;
  const bool askKey = (kind & kSampleKindColourKey) != 0;
  const PixelFacts facts = FactsOf<P>(bitmap, askGray, askKey);
  const bool gray = askGray && facts.gray;

  TruecolourPlan plan;
  plan.header = PngHeader{static_cast<std::uint32_t>(bitmap.Width()), static_cast<std::uint32_t>(bitmap.Height()),
                          P::kDepth, gray ? PngColourType::Gray : PngColourType::Rgb};
  if (facts.opaque) return plan;
  const bool keyed = askKey && facts.binaryAlpha && facts.oneKey && !KeyMeetsOpaquePixel<P>(bitmap, facts.key);
  if (!keyed) {
    plan.header.colourType = gray ? PngColourType::GrayAlpha : PngColourType::Rgba;
    return plan;
  }
  const std::size_t keySamples = gray ? 1 : 3;  // gray: red, which is each
  for (std::size_t i = 0; i < keySamples; ++i) {
    plan.transparency.push_back(static_cast<BYTE>(facts.key[i] >> 8));
    plan.transparency.push_back(static_cast<BYTE>(facts.key[i]));
  }
  return plan;
}

std::size_t ChannelsOf(PngColourType type) {
  switch (type) {
    case PngColourType::Gray:
    case PngColourType::Palette:
      return 1;
    case PngColourType::GrayAlpha:
      return 2;
    case PngColourType::Rgb:
      return 3;
    case PngColourType::Rgba:
      return 4;
  }
  return 1;
}

// One row of the bitmap as the samples of the file's colour type.
template <typename P>
void ToSampleRow(const BYTE* pixel, std::size_t width, PngColourType type, BYTE* out) {
  switch (type) {
    case PngColourType::Gray:
      for (std::size_t x = 0; x < width; ++x, pixel += P::kPixelBytes) out = P::Put(out, P::Get(pixel, 0));
      return;
    case PngColourType::GrayAlpha:
      for (std::size_t x = 0; x < width; ++x, pixel += P::kPixelBytes) {
        out = P::Put(out, P::Get(pixel, 0));
        out = P::Put(out, P::Get(pixel, 3));
      }
      return;
    case PngColourType::Rgb:
    case PngColourType::Palette:
      for (std::size_t x = 0; x < width; ++x, pixel += P::kPixelBytes) {
        out = P::Put(out, P::Get(pixel, 2));
        out = P::Put(out, P::Get(pixel, 1));
        out = P::Put(out, P::Get(pixel, 0));
      }
      return;
    case PngColourType::Rgba:
      for (std::size_t x = 0; x < width; ++x, pixel += P::kPixelBytes) {
        out = P::Put(out, P::Get(pixel, 2));
        out = P::Put(out, P::Get(pixel, 1));
        out = P::Put(out, P::Get(pixel, 0));
        out = P::Put(out, P::Get(pixel, 3));
      }
      return;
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

template <typename P>
Status EncodeTruecolour(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  const TruecolourPlan plan = PlanTruecolour<P>(bitmap);
  const PngColourType type = plan.header.colourType;
  const std::size_t pixelBytes = ChannelsOf(type) * P::kSampleBytes;
  const auto width = static_cast<std::size_t>(bitmap.Width());
  const std::size_t rowBytes = width * pixelBytes;
  // Each range of rows starts from the samples of the row above it.
  const ScanlineMaker make = [&bitmap, width, type, pixelBytes, rowBytes](std::size_t first, std::size_t end,
                                                                          BYTE* lines) {
    AdaptiveRowFilter filter(rowBytes, pixelBytes);
    std::vector<BYTE> rows(2 * rowBytes, 0);
    BYTE* current = rows.data();
    BYTE* prior = current + rowBytes;
    if (first > 0) ToSampleRow<P>(bitmap.Row(static_cast<INT>(first - 1)), width, type, prior);
    for (std::size_t y = first; y < end; ++y) {
      ToSampleRow<P>(bitmap.Row(static_cast<INT>(y)), width, type, current);
      filter.Filter(current, prior, lines + (y - first) * (rowBytes + 1));
      std::swap(current, prior);
    }
  };
  return WriteFile(plan.header, {}, plan.transparency, rowBytes, make, bitmap.Properties(), out);
}

}  // namespace

Status EncodePng(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  try {
    switch (bitmap.Format()) {
      case PixelFormat8bppIndexed:
        return EncodeIndexed(bitmap, out);
      case PixelFormat32bppARGB:
        return EncodeTruecolour<PixelSamples<std::uint8_t, true>>(bitmap, out);
      case PixelFormat64bppARGB:
        return EncodeTruecolour<PixelSamples<std::uint16_t, true>>(bitmap, out);
      case PixelFormat48bppRGB:
        return EncodeTruecolour<PixelSamples<std::uint16_t, false>>(bitmap, out);
      default:
        return InvalidParameter;
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

}  // namespace Gdiplus::codecs
