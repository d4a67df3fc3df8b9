// Writing BMP files: 8-bit indexed bitmaps with their palette at the
// smallest depth of 1, 4 or 8 bits that holds it, 32-bit ARGB bitmaps as
// 24-bit files when they are opaque and as 32-bit files with an alpha mask
// otherwise. The bitmap's density goes into the header (96 dpi when it has
// none, 0 when its source said 0); an RGB profile into a V5 header, the
// profile after the pixels; the colour-space fields of a V4 or V5 source
// (type, end points, gamma, intent, a linked profile's name) into a V5
// header.
#include "gdiplus/PixelRows.h"
#include "gdiplus/codecs/bmp/BmpLayout.h"
#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/IndexedRows.h"
#include "gdiplus/codecs/common/MetadataValues.h"

#include <algorithm>

namespace Gdiplus::codecs {
namespace {

void AppendI32(std::vector<BYTE>& out, std::int32_t value) { AppendU32LE(out, static_cast<std::uint32_t>(value)); }

// What goes into the headers besides the size.
struct FileShape {
  unsigned bitCount = 0;
  std::uint32_t headerSize = bmp::kInfoHeaderSize;
  std::uint32_t compression = bmp::kCompressionRgb;
  std::vector<ARGB> palette;
  std::int32_t xPixelsPerMetre = bmp::kPixelsPerMetre96Dpi;
  std::int32_t yPixelsPerMetre = bmp::kPixelsPerMetre96Dpi;
  std::span<const BYTE> profile;  // written after the pixels, with a V5 header: embedded, or a linked one's name
  std::uint32_t colourSpace = bmp::kColourSpaceSrgb;
  std::span<const BYTE> endPointsAndGamma;  // zeros when empty
  std::uint32_t intent = bmp::kIntentImages;
};

// The colour-space fields a V4 or V5 source kept; a linked profile's name
// goes where an embedded profile would.
void PlanColourSpace(const PropertyItems& items, FileShape& shape) {
  const std::span<const BYTE> fields = BytesOf(items, PropertyTagBmpColourSpace);
  if (fields.size() < bmp::kColourSpaceBytes) return;
  shape.headerSize = bmp::kV5HeaderSize;
  const std::uint32_t type = ReadU32LE(fields.data());
  shape.endPointsAndGamma = fields.subspan(4, bmp::kColourSpaceBytes - 4);
  if (fields.size() >= bmp::kColourSpaceBytes + 4) shape.intent = ReadU32LE(fields.data() + bmp::kColourSpaceBytes);
  if (type == bmp::kColourSpaceLinked) {
    shape.profile = fields.subspan(std::min(fields.size(), bmp::kColourSpaceBytes + 4));
    shape.colourSpace = type;
  } else if (type != bmp::kColourSpaceEmbedded) {
    // An embedded profile comes as the profile item, where it is of RGB.
    shape.colourSpace = type;
  }
}

// The density and profile of the bitmap's items, where a BMP file can hold them.
void PlanMetadata(const PropertyItems& items, FileShape& shape) {
  constexpr std::uint32_t kLargest = 0x7FFFFFFF;
  if (const auto density = PixelsPerUnitOf(items);
      density && density->perMetre && density->x <= kLargest && density->y <= kLargest) {
    shape.xPixelsPerMetre = static_cast<std::int32_t>(density->x);
    shape.yPixelsPerMetre = static_cast<std::int32_t>(density->y);
  } else if (LongOf(items, PropertyTagPixelPerUnitX) == 0u && LongOf(items, PropertyTagPixelPerUnitY) == 0u) {
    shape.xPixelsPerMetre = 0;
    shape.yPixelsPerMetre = 0;
  }
  PlanColourSpace(items, shape);
  if (shape.profile.size() > kLargest) shape.profile = {};
  const std::span<const BYTE> profile = BytesOf(items, PropertyTagICCProfile);
  if (ProfileIsFor(profile, "RGB ") && profile.size() <= kLargest) {
    shape.profile = profile;
    shape.colourSpace = bmp::kColourSpaceEmbedded;
    shape.headerSize = bmp::kV5HeaderSize;
  }
}

void AppendHeaders(const GpBitmap& bitmap, const FileShape& shape, std::vector<BYTE>& out) {
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(shape.palette.size() * 4);
  const std::uint32_t pixelOffset = static_cast<std::uint32_t>(bmp::kFileHeaderSize) + shape.headerSize + paletteBytes;
  const std::uint32_t pixelBytes =
      static_cast<std::uint32_t>(bmp::RowBytes(bitmap.Width(), shape.bitCount) * bitmap.Height());
  const auto profileBytes = static_cast<std::uint32_t>(shape.profile.size());

  out.push_back('B');
  out.push_back('M');
  AppendU32LE(out, pixelOffset + pixelBytes + profileBytes);
  AppendU32LE(out, 0);
  AppendU32LE(out, pixelOffset);

  AppendU32LE(out, shape.headerSize);
  AppendI32(out, bitmap.Width());
  AppendI32(out, bitmap.Height());  // bottom up
  AppendU16LE(out, 1);
  AppendU16LE(out, static_cast<std::uint16_t>(shape.bitCount));
  AppendU32LE(out, shape.compression);
  AppendU32LE(out, pixelBytes);
  AppendI32(out, shape.xPixelsPerMetre);
  AppendI32(out, shape.yPixelsPerMetre);
  AppendU32LE(out, static_cast<std::uint32_t>(shape.palette.size()));
  AppendU32LE(out, 0);

  if (shape.headerSize == bmp::kV5HeaderSize) {
    // Masks only for bit fields; 0 in the other files.
    const bool masks = shape.compression == bmp::kCompressionBitFields;
    AppendU32LE(out, masks ? 0x00FF0000 : 0);  // red
    AppendU32LE(out, masks ? 0x0000FF00 : 0);  // green
    AppendU32LE(out, masks ? 0x000000FF : 0);  // blue
    AppendU32LE(out, masks ? 0xFF000000 : 0);  // alpha
    const bool afterPixels = !shape.profile.empty();
    AppendU32LE(out, shape.colourSpace);
    if (shape.endPointsAndGamma.empty()) {
      out.insert(out.end(), bmp::kColourSpaceBytes - 4, 0);  // end points and gamma: unused for sRGB and profiles
    } else {
      out.insert(out.end(), shape.endPointsAndGamma.begin(), shape.endPointsAndGamma.end());
    }
    AppendU32LE(out, shape.intent);
    AppendU32LE(out, afterPixels ? shape.headerSize + paletteBytes + pixelBytes : 0);  // from the header's start
    AppendU32LE(out, profileBytes);
    AppendU32LE(out, 0);
  }

  for (const ARGB colour : shape.palette) {
    out.push_back(static_cast<BYTE>(colour));
    out.push_back(static_cast<BYTE>(colour >> 8));
    out.push_back(static_cast<BYTE>(colour >> 16));
    out.push_back(0);
  }
}

unsigned IndexDepthFor(std::size_t entries) {
  if (entries <= 2) return 1;
  if (entries <= 16) return 4;
  return 8;
}

bool IsOpaque(const GpBitmap& bitmap) {
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* row = bitmap.Row(y);
    for (INT x = 0; x < bitmap.Width(); ++x) {
      if (row[x * 4 + 3] != 255) return false;
    }
  }
  return true;
}

// Appends the bitmap's rows bottom up, each converted by packRow and padded to 4 bytes.
template <typename PackRow>
void AppendRows(const GpBitmap& bitmap, unsigned bitCount, std::vector<BYTE>& out, PackRow packRow) {
  const std::size_t rowBytes = static_cast<std::size_t>(bmp::RowBytes(bitmap.Width(), bitCount));
  for (INT y = bitmap.Height() - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    out.resize(start + rowBytes, 0);
    packRow(bitmap.Row(y), out.data() + start);
  }
}

}  // namespace

Status EncodeBmp(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  FileShape shape;
  const INT width = bitmap.Width();
  if (bitmap.Format() == PixelFormat8bppIndexed) {
    shape.palette = PaletteCoveringPixels(bitmap);
    shape.bitCount = IndexDepthFor(shape.palette.size());
  } else if (bitmap.Format() == PixelFormat32bppARGB) {
    const bool opaque = IsOpaque(bitmap);
    shape.bitCount = opaque ? 24 : 32;
    if (!opaque) {
      shape.headerSize = bmp::kV5HeaderSize;
      shape.compression = bmp::kCompressionBitFields;
    }
  } else {
    return InvalidParameter;
  }
  PlanMetadata(bitmap.Properties(), shape);

  std::vector<BYTE> file;
  file.reserve(static_cast<std::size_t>(bmp::kFileHeaderSize + shape.headerSize + shape.palette.size() * 4 +
                                        bmp::RowBytes(width, shape.bitCount) * bitmap.Height()) +
               shape.profile.size());
  AppendHeaders(bitmap, shape, file);
  switch (shape.bitCount) {
    case 32:
      AppendRows(bitmap, shape.bitCount, file, [width](const BYTE* row, BYTE* stored) {
        std::copy(row, row + static_cast<std::size_t>(width) * 4, stored);
      });
      break;
    case 24:
      AppendRows(bitmap, shape.bitCount, file, [width](const BYTE* row, BYTE* stored) {
        NarrowBgrxRow(row, stored, static_cast<std::size_t>(width));
      });
      break;
    default:
      AppendRows(bitmap, shape.bitCount, file, [width, &shape](const BYTE* row, BYTE* stored) {
        PackIndexRow(row, static_cast<std::size_t>(width), shape.bitCount, stored);
      });
      break;
  }
  file.insert(file.end(), shape.profile.begin(), shape.profile.end());
  out = std::move(file);
  return Ok;
}

}  // namespace Gdiplus::codecs
