// Reading BMP files into a bitmap that holds every pixel exactly: 4- and
// 8-bit indices as they are, 1- and 2-bit indices widened to 8 bits, and
// 16-, 24- and 32-bit pixels as 32-bit ARGB, the layout the imaging module
// holds (opaque unless the file has an alpha channel), each channel of up
// to 8 bits widened by repeating its bits. The density and an
// embedded profile become property items.
#include "gdiplus/PixelRows.h"
#include "gdiplus/codecs/bmp/BmpHeader.h"
#include "gdiplus/codecs/bmp/BmpLayout.h"
#include "gdiplus/codecs/bmp/BmpMetadata.h"
#include "gdiplus/codecs/bmp/BmpRle.h"
#include "gdiplus/codecs/common/ByteReader.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/IndexedRows.h"

#include <array>
#include <bit>
#include <cstring>

namespace Gdiplus::codecs {
namespace {

using bmp::BmpInfo;
using bmp::ChannelMasks;

// How the stored pixels reach the bitmap.
enum class PixelPath {
  Copy,     // rows copied as they are
  Unpack,   // 1- or 2-bit indices to one byte each
  Widen,    // 24-bit rows to blue, green, red and 255
  RgbFill,  // 32-bit rows copied, the fourth byte set to 255
  Masked,   // 16- or 32-bit pixels taken apart by their bit-field masks
  Rle,      // run-length coded indices
};

// One channel of a bit-field pixel, widened to 8 bits by repeating its bits
// (5 bits abcde become abcdeabc), which maps 0 to 0, the largest value to
// 255 and keeps every value apart.
class Channel {
 public:
  // None, or why the mask cannot be read: its bits not contiguous, or more than 8.
  Refusal Set(std::uint32_t mask) {
    mask_ = mask;
    if (mask == 0) return Refusal::None;
    shift_ = static_cast<unsigned>(std::countr_zero(mask));
    const auto bits = static_cast<unsigned>(std::popcount(mask));
    if ((mask >> shift_) != (bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1)) return Refusal::BadColourMasks;
    if (bits > 8) return Refusal::WideColourChannels;
    for (unsigned value = 0; value < (1u << bits); ++value) widened_[value] = Widen(value, bits);
    return Refusal::None;
  }

  BYTE Extract(std::uint32_t pixel, BYTE whenAbsent) const {
    return mask_ == 0 ? whenAbsent : widened_[(pixel & mask_) >> shift_];
  }

 private:
  static BYTE Widen(unsigned value, unsigned bits) {
    unsigned widened = 0;
    unsigned filled = 0;
    for (; filled < 8; filled += bits) widened = (widened << bits) | value;
    return static_cast<BYTE>(widened >> (filled - 8));
  }

  std::uint32_t mask_ = 0;
  unsigned shift_ = 0;
  std::array<BYTE, 256> widened_{};
};

struct Channels {
  Channel red, green, blue, alpha;
};

// The masks must lie inside the pixel and apart from each other.
Refusal MakeChannels(const ChannelMasks& masks, unsigned bitCount, Channels& channels) {
  const std::uint32_t all = masks.red | masks.green | masks.blue | masks.alpha;
  const bool disjoint = (masks.red & masks.green) == 0 && (masks.red & masks.blue) == 0 &&
                        (masks.green & masks.blue) == 0 && ((masks.red | masks.green | masks.blue) & masks.alpha) == 0;
  const bool inside = bitCount == 32 || (all >> bitCount) == 0;
  if (!disjoint || !inside) return Refusal::BadColourMasks;
  for (auto [channel, mask] : {std::pair{&channels.red, masks.red}, std::pair{&channels.green, masks.green},
                               std::pair{&channels.blue, masks.blue}, std::pair{&channels.alpha, masks.alpha}}) {
    if (const Refusal refusal = channel->Set(mask); refusal != Refusal::None) return refusal;
  }
  return Refusal::None;
}

struct PixelPlan {
  PixelFormat format = PixelFormatUndefined;
  PixelPath path = PixelPath::Copy;
  Channels channels;  // of the masked path
};

// A 16-bit file without masks stores 5 bits of each colour.
constexpr ChannelMasks kMasks555{0x7C00, 0x03E0, 0x001F, 0};
constexpr ChannelMasks kMasks8888{0x00FF0000, 0x0000FF00, 0x000000FF, 0};

bool SameColourMasks(const ChannelMasks& a, const ChannelMasks& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// 32-bit files with the usual byte layout are copied; the fourth byte of
// those without an alpha mask carries no colour and becomes 255.
void Plan32(const BmpInfo& info, PixelPlan& plan) {
  const ChannelMasks& masks = info.masks;
  plan.format = PixelFormat32bppARGB;
  if (!info.hasMasks || (SameColourMasks(masks, kMasks8888) && masks.alpha == 0)) {
    plan.path = PixelPath::RgbFill;
  } else if (SameColourMasks(masks, kMasks8888) && masks.alpha == 0xFF000000) {
    plan.path = PixelPath::Copy;
  } else {
    plan.path = PixelPath::Masked;
  }
}

Refusal PlanPixels(const BmpInfo& info, PixelPlan& plan) {
  const bool plain = info.compression == bmp::kCompressionRgb;
  const bool bitFields =
      info.compression == bmp::kCompressionBitFields || info.compression == bmp::kCompressionAlphaBitFields;
  switch (info.bitCount) {
    case 1:
    case 2:
      if (!plain) return Refusal::UnsupportedCompression;
      plan.format = PixelFormat8bppIndexed;
      plan.path = PixelPath::Unpack;
      return Refusal::None;
    case 4:
    case 8: {
      const std::uint32_t rle = info.bitCount == 4 ? bmp::kCompressionRle4 : bmp::kCompressionRle8;
      if (!plain && info.compression != rle) return Refusal::UnsupportedCompression;
      // Run-length data is always stored bottom up.
      if (!plain && info.topDown) return Refusal::CorruptHeader;
      plan.format = info.bitCount == 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
      plan.path = plain ? PixelPath::Copy : PixelPath::Rle;
      return Refusal::None;
    }
    case 16: {
      if (!plain && !bitFields) return Refusal::UnsupportedCompression;
      const ChannelMasks& masks = info.hasMasks ? info.masks : kMasks555;
      plan.format = PixelFormat32bppARGB;
      plan.path = PixelPath::Masked;
      return MakeChannels(masks, info.bitCount, plan.channels);
    }
    case 24:
      if (!plain) return Refusal::UnsupportedCompression;
      plan.format = PixelFormat32bppARGB;
      plan.path = PixelPath::Widen;
      return Refusal::None;
    case 32:
      if (!plain && !bitFields) return Refusal::UnsupportedCompression;
      Plan32(info, plan);
      return plan.path == PixelPath::Masked ? MakeChannels(info.masks, info.bitCount, plan.channels) : Refusal::None;
    default:
      return Refusal::UnsupportedDepth;
  }
}

void UnpackMaskedRow(const BYTE* stored, unsigned bitCount, INT width, const Channels& channels, BYTE* row) {
  const std::size_t bytesPerPixel = bitCount / 8;
  for (INT x = 0; x < width; ++x, stored += bytesPerPixel, row += 4) {
    const std::uint32_t pixel = bitCount == 16 ? ReadU16LE(stored) : ReadU32LE(stored);
    row[0] = channels.blue.Extract(pixel, 0);
    row[1] = channels.green.Extract(pixel, 0);
    row[2] = channels.red.Extract(pixel, 0);
    row[3] = channels.alpha.Extract(pixel, 255);
  }
}

void FillFourthBytes(BYTE* row, INT width) {
  for (INT x = 0; x < width; ++x) row[x * 4 + 3] = 255;
}

// Stored rows, each read whole from the file, into the bitmap's top-to-bottom rows.
Refusal ReadRows(FileBytes file, const BmpInfo& info, const PixelPlan& plan, GpBitmap& bitmap) {
  const auto width = static_cast<std::size_t>(info.width);
  const auto rowBytes = static_cast<std::size_t>(bmp::RowBytes(info.width, info.bitCount));
  ByteReader reader(file, info.pixelOffset);
  for (INT stored = 0; stored < info.height; ++stored) {
    const auto source = reader.Take(rowBytes);
    if (!source) return Refusal::TruncatedData;
    BYTE* row = bitmap.Row(info.topDown ? stored : info.height - 1 - stored);
    switch (plan.path) {
      case PixelPath::Masked:
        UnpackMaskedRow(source->data(), info.bitCount, info.width, plan.channels, row);
        break;
      case PixelPath::Unpack:
        UnpackIndexRow(source->data(), width, info.bitCount, row);
        break;
      case PixelPath::Widen:
        WidenBgrRow(source->data(), row, width);
        break;
      default:
        std::memcpy(row, source->data(), rowBytes);
        if (plan.path == PixelPath::RgbFill) FillFourthBytes(row, info.width);
        break;
    }
  }
  return Refusal::None;
}

// The file's palette, covering every index the pixels use.
std::vector<ARGB> ReadPalette(FileBytes file, const BmpInfo& info, unsigned largestIndex) {
  std::vector<ARGB> palette;
  ByteReader reader(file, info.paletteOffset);
  for (std::size_t i = 0; i < info.paletteCount; ++i) {
    const auto entry = reader.Take(info.paletteEntryBytes);
    if (!entry) break;  // the header placed every entry before the pixels
    palette.push_back(kOpaqueBlack | (ARGB{(*entry)[2]} << 16) | (ARGB{(*entry)[1]} << 8) | (*entry)[0]);
  }
  CoverIndices(palette, largestIndex);
  return palette;
}

}  // namespace

bool IsBmp(FileBytes head) { return head.size() >= 2 && head[0] == 'B' && head[1] == 'M'; }

Refusal DecodeBmp(FileBytes file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out) {
  BmpInfo info;
  if (const Refusal refusal = bmp::ReadBmpInfo(file, info); refusal != Refusal::None) return refusal;
  PixelPlan plan;
  if (const Refusal refusal = PlanPixels(info, plan); refusal != Refusal::None) return refusal;
  if (const Refusal refusal = CheckDecodedSize(info.width, info.height, plan.format, limits);
      refusal != Refusal::None) {
    return refusal;
  }

  // Run-length data may leave pixels out, which stay index 0, and unpacked
  // indices leave a row's padding; every other path writes each row whole.
  const bool whole = plan.path != PixelPath::Rle && plan.path != PixelPath::Unpack;
  const PixelFill fill = whole ? PixelFill::Overwritten : PixelFill::Zero;
  std::unique_ptr<GpBitmap> bitmap;
  if (GpBitmap::Create(limits, info.width, info.height, plan.format, bitmap, fill) != Ok) return Refusal::OutOfMemory;
  unsigned largestIndex = 0;
  const Refusal filled = plan.path == PixelPath::Rle
                             ? bmp::DecodeRle(file.subspan(info.pixelOffset), info.bitCount, *bitmap, largestIndex)
                             : ReadRows(file, info, plan, *bitmap);
  if (filled != Refusal::None) return filled;

  if (IsIndexedPixelFormat(plan.format)) {
    if (plan.path != PixelPath::Rle) largestIndex = LargestIndex(*bitmap);
    bitmap->Palette() = ReadPalette(file, info, largestIndex);
  }
  bmp::ReadBmpMetadata(file, info, limits.maxMetadataBytes, bitmap->Properties());
  out = std::move(bitmap);
  return Refusal::None;
}

}  // namespace Gdiplus::codecs
