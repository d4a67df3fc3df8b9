// Reading BMP files: every depth and header kind into the bitmap format
// that tells the truth about the file.
#include "gdiplus/codecs/BmpHeader.h"
#include "gdiplus/codecs/BmpLayout.h"
#include "gdiplus/codecs/BmpRle.h"
#include "gdiplus/codecs/Codecs.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Gdiplus::codecs {
namespace {

using bmp::BmpInfo;
using bmp::ChannelMasks;

// How the stored pixels reach the bitmap.
enum class PixelPath {
  Copy,     // rows copied as they are
  RgbFill,  // 32-bit rows copied, the fourth byte set to 255
  Masked,   // 32-bit pixels taken apart by their bit-field masks
  Rle,      // run-length coded indices
};

struct PixelPlan {
  PixelFormat format = PixelFormatUndefined;
  PixelPath path = PixelPath::Copy;
};

constexpr ChannelMasks kMasks555{0x7C00, 0x03E0, 0x001F, 0};
constexpr ChannelMasks kMasks565{0xF800, 0x07E0, 0x001F, 0};
constexpr ChannelMasks kMasks8888{0x00FF0000, 0x0000FF00, 0x000000FF, 0};

bool SameColourMasks(const ChannelMasks& a, const ChannelMasks& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// 16-bit files keep their own layout; only the layouts of the 16-bit formats exist.
Status Plan16(const BmpInfo& info, PixelPlan& plan) {
  plan.path = PixelPath::Copy;
  if (!info.hasMasks) {
    plan.format = PixelFormat16bppRGB555;
    return Ok;
  }
  const ChannelMasks& masks = info.masks;
  if (SameColourMasks(masks, kMasks555) && masks.alpha == 0) {
    plan.format = PixelFormat16bppRGB555;
  } else if (SameColourMasks(masks, kMasks555) && masks.alpha == 0x8000) {
    plan.format = PixelFormat16bppARGB1555;
  } else if (SameColourMasks(masks, kMasks565) && masks.alpha == 0) {
    plan.format = PixelFormat16bppRGB565;
  } else {
    return UnknownImageFormat;
  }
  return Ok;
}

// 32-bit files: an alpha mask makes them ARGB; the fourth byte of the
// others carries no colour and becomes 255.
void Plan32(const BmpInfo& info, PixelPlan& plan) {
  if (!info.hasMasks) {
    plan = {PixelFormat32bppRGB, PixelPath::RgbFill};
    return;
  }
  const ChannelMasks& masks = info.masks;
  plan.format = masks.alpha != 0 ? PixelFormat32bppARGB : PixelFormat32bppRGB;
  if (!SameColourMasks(masks, kMasks8888)) {
    plan.path = PixelPath::Masked;
  } else if (masks.alpha == 0) {
    plan.path = PixelPath::RgbFill;
  } else {
    plan.path = masks.alpha == 0xFF000000 ? PixelPath::Copy : PixelPath::Masked;
  }
}

Status PlanPixels(const BmpInfo& info, PixelPlan& plan) {
  const bool plain = info.compression == bmp::kCompressionRgb;
  const bool bitFields =
      info.compression == bmp::kCompressionBitFields || info.compression == bmp::kCompressionAlphaBitFields;
  switch (info.bitCount) {
    case 1:
      if (!plain) return UnknownImageFormat;
      plan = {PixelFormat1bppIndexed, PixelPath::Copy};
      return Ok;
    case 4:
    case 8: {
      const std::uint32_t rle = info.bitCount == 4 ? bmp::kCompressionRle4 : bmp::kCompressionRle8;
      if (!plain && info.compression != rle) return UnknownImageFormat;
      // Run-length data is always stored bottom up.
      if (!plain && info.topDown) return UnknownImageFormat;
      plan.format = info.bitCount == 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
      plan.path = plain ? PixelPath::Copy : PixelPath::Rle;
      return Ok;
    }
    case 16:
      if (!plain && !bitFields) return UnknownImageFormat;
      return Plan16(info, plan);
    case 24:
      if (!plain) return UnknownImageFormat;
      plan = {PixelFormat24bppRGB, PixelPath::Copy};
      return Ok;
    case 32:
      if (!plain && !bitFields) return UnknownImageFormat;
      Plan32(info, plan);
      return Ok;
    default:
      return UnknownImageFormat;
  }
}

// One colour channel of a bit-field pixel, scaled to 8 bits.
class Channel {
 public:
  // False for a mask whose bits are not contiguous or that holds more than 8 bits.
  bool Set(std::uint32_t mask) {
    mask_ = mask;
    if (mask == 0) return true;
    shift_ = static_cast<unsigned>(std::countr_zero(mask));
    bits_ = static_cast<unsigned>(std::popcount(mask));
    const std::uint32_t contiguous = (bits_ == 32 ? 0xFFFFFFFFu : ((1u << bits_) - 1)) << shift_;
    return mask == contiguous && bits_ <= 8;
  }

  BYTE Extract(std::uint32_t pixel, BYTE whenAbsent) const {
    if (mask_ == 0) return whenAbsent;
    const std::uint32_t most = (1u << bits_) - 1;
    const std::uint32_t value = (pixel & mask_) >> shift_;
    return static_cast<BYTE>((value * 255 + most / 2) / most);
  }

 private:
  std::uint32_t mask_ = 0;
  unsigned shift_ = 0;
  unsigned bits_ = 0;
};

struct Channels {
  Channel red, green, blue, alpha;
};

Status MakeChannels(const ChannelMasks& masks, Channels& channels) {
  const bool disjoint = (masks.red & masks.green) == 0 && (masks.red & masks.blue) == 0 &&
                        (masks.green & masks.blue) == 0 && ((masks.red | masks.green | masks.blue) & masks.alpha) == 0;
  const bool valid = channels.red.Set(masks.red) && channels.green.Set(masks.green) && channels.blue.Set(masks.blue) &&
                     channels.alpha.Set(masks.alpha);
  return disjoint && valid ? Ok : UnknownImageFormat;
}

void UnpackMaskedRow(const BYTE* stored, BYTE* row, INT width, const Channels& channels) {
  for (INT x = 0; x < width; ++x, stored += 4, row += 4) {
    const std::uint32_t pixel = bmp::ReadU32(stored);
    row[0] = channels.blue.Extract(pixel, 0);
    row[1] = channels.green.Extract(pixel, 0);
    row[2] = channels.red.Extract(pixel, 0);
    row[3] = channels.alpha.Extract(pixel, 255);
  }
}

void FillFourthBytes(BYTE* row, INT width) {
  for (INT x = 0; x < width; ++x) row[x * 4 + 3] = 255;
}

// Stored rows into the bitmap's top-to-bottom rows; the file was checked to hold them all.
Status CopyRows(FileBytes file, const BmpInfo& info, const PixelPlan& plan, GpBitmap& bitmap) {
  Channels channels;
  if (plan.path == PixelPath::Masked) {
    if (const Status status = MakeChannels(info.masks, channels); status != Ok) return status;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(bmp::RowBytes(info.width, info.bitCount));
  for (INT stored = 0; stored < info.height; ++stored) {
    const BYTE* source = file.data() + info.pixelOffset + static_cast<std::size_t>(stored) * rowBytes;
    BYTE* row = bitmap.Row(info.topDown ? stored : info.height - 1 - stored);
    if (plan.path == PixelPath::Masked) {
      UnpackMaskedRow(source, row, info.width, channels);
      continue;
    }
    std::memcpy(row, source, rowBytes);
    if (plan.path == PixelPath::RgbFill) FillFourthBytes(row, info.width);
  }
  return Ok;
}

unsigned IndexAt(const BYTE* row, INT x, unsigned bitsPerIndex) {
  switch (bitsPerIndex) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4:
      return (row[x / 2] >> ((x % 2 == 0) ? 4 : 0)) & 0x0Fu;
    default:
      return row[x];
  }
}

unsigned LargestIndex(const GpBitmap& bitmap, unsigned bitsPerIndex) {
  const unsigned ceiling = (1u << bitsPerIndex) - 1;
  unsigned largest = 0;
  for (INT y = 0; y < bitmap.Height() && largest < ceiling; ++y) {
    const BYTE* row = bitmap.Row(y);
    if (bitsPerIndex == 8) {
      largest = std::max<unsigned>(largest, *std::max_element(row, row + bitmap.Width()));
      continue;
    }
    for (INT x = 0; x < bitmap.Width(); ++x) largest = std::max(largest, IndexAt(row, x, bitsPerIndex));
  }
  return largest;
}

// The file's palette, extended with opaque black up to the largest index
// used, so that every pixel has a colour.
std::vector<ARGB> ReadPalette(FileBytes file, const BmpInfo& info, unsigned largestIndex) {
  std::vector<ARGB> palette;
  palette.reserve(std::max<std::size_t>(info.paletteCount, largestIndex + 1));
  for (std::size_t i = 0; i < info.paletteCount; ++i) {
    const BYTE* entry = file.data() + info.paletteOffset + i * info.paletteEntryBytes;
    palette.push_back(0xFF000000u | (ARGB{entry[2]} << 16) | (ARGB{entry[1]} << 8) | entry[0]);
  }
  if (palette.size() <= largestIndex) palette.resize(largestIndex + 1, 0xFF000000u);
  return palette;
}

}  // namespace

bool IsBmp(FileBytes head) { return head.size() >= 2 && head[0] == 'B' && head[1] == 'M'; }

Status DecodeBmp(FileBytes file, std::unique_ptr<GpBitmap>& out) {
  BmpInfo info;
  if (const Status status = bmp::ReadBmpInfo(file, info); status != Ok) return status;
  PixelPlan plan;
  if (const Status status = PlanPixels(info, plan); status != Ok) return status;

  // The size is held to the engine's cap first, which also keeps the byte count below in range.
  if (const Status status = CheckImageSize(info.width, info.height, plan.format); status != Ok) return status;
  const std::int64_t pixelBytes = bmp::RowBytes(info.width, info.bitCount) * info.height;
  if (plan.path != PixelPath::Rle && pixelBytes > static_cast<std::int64_t>(file.size() - info.pixelOffset)) {
    return UnknownImageFormat;
  }

  std::unique_ptr<GpBitmap> bitmap;
  if (const Status status = GpBitmap::Create(info.width, info.height, plan.format, bitmap); status != Ok) {
    return status;
  }
  unsigned largestIndex = 0;
  const Status filled = plan.path == PixelPath::Rle
                            ? bmp::DecodeRle(file.subspan(info.pixelOffset), info.bitCount, *bitmap, largestIndex)
                            : CopyRows(file, info, plan, *bitmap);
  if (filled != Ok) return filled;

  if (IsIndexedPixelFormat(plan.format)) {
    if (plan.path != PixelPath::Rle) largestIndex = LargestIndex(*bitmap, info.bitCount);
    bitmap->Palette() = ReadPalette(file, info, largestIndex);
  }
  out = std::move(bitmap);
  return Ok;
}

}  // namespace Gdiplus::codecs
