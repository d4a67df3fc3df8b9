// Writing BMP files: 8-bit indexed bitmaps with their palette, 32-bit ARGB
// bitmaps as 24-bit files when they are opaque and as 32-bit files with an
// alpha mask otherwise.
#include "gdiplus/codecs/BmpLayout.h"
#include "gdiplus/codecs/Codecs.h"

#include <algorithm>

namespace Gdiplus::codecs {
namespace {

using bmp::AppendI32;
using bmp::AppendU16;
using bmp::AppendU32;

// What goes into the headers besides the size.
struct FileShape {
  unsigned bitCount = 0;
  // Also selects the layout: AppendHeaders writes the masks and colour space only when this equals
  // kV5HeaderSize.
  std::uint32_t headerSize = bmp::kInfoHeaderSize;
  std::uint32_t compression = bmp::kCompressionRgb;
  // Stays empty for 24-bit and 32-bit files, which then get no palette bytes and a colour count of
  // 0.
  std::vector<ARGB> palette;
};

void AppendHeaders(const GpBitmap& bitmap, const FileShape& shape, std::vector<BYTE>& out) {
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(shape.palette.size() * 4);
  // Pixels start right after the palette: with 256 colours and the 40-byte info header that is 14
  // + 40 + 1024 = 1078.
  const std::uint32_t pixelOffset = static_cast<std::uint32_t>(bmp::kFileHeaderSize) + shape.headerSize + paletteBytes;
  const std::uint32_t pixelBytes =
      static_cast<std::uint32_t>(bmp::RowBytes(bitmap.Width(), shape.bitCount) * bitmap.Height());

  out.push_back('B');
  out.push_back('M');
  AppendU32(out, pixelOffset + pixelBytes);
  AppendU32(out, 0);
  AppendU32(out, pixelOffset);

  AppendU32(out, shape.headerSize);
  AppendI32(out, bitmap.Width());
  // The positive height has to agree with AppendRows, which writes the last row first; changing
  // only one of them turns the picture upside down.
  AppendI32(out, bitmap.Height());  // bottom up
  AppendU16(out, 1);
  AppendU16(out, static_cast<std::uint16_t>(shape.bitCount));
  AppendU32(out, shape.compression);
  AppendU32(out, pixelBytes);
  AppendI32(out, bmp::kPixelsPerMetre96Dpi);
  AppendI32(out, bmp::kPixelsPerMetre96Dpi);
  AppendU32(out, static_cast<std::uint32_t>(shape.palette.size()));
  AppendU32(out, 0);

  if (shape.headerSize == bmp::kV5HeaderSize) {
    // Read as little-endian numbers, the bitmap's blue, green, red, alpha bytes fit these masks,
    // so EncodeBmp can copy 32-bit rows unchanged.
    AppendU32(out, 0x00FF0000);  // red
    AppendU32(out, 0x0000FF00);  // green
    AppendU32(out, 0x000000FF);  // blue
    AppendU32(out, 0xFF000000);  // alpha
    AppendU32(out, bmp::kColourSpaceSrgb);
    // The zeros must still be written, since they keep the later fields in place and the header at
    // its declared 124 bytes.
    out.insert(out.end(), 36 + 12, 0);  // end points and gamma: unused for sRGB
    AppendU32(out, bmp::kIntentImages);
    AppendU32(out, 0);  // no profile
    AppendU32(out, 0);
    AppendU32(out, 0);
  }

  // Entries are stored blue first and lose their alpha: 0xFF102030 becomes 30 20 10 00.
  for (const ARGB colour : shape.palette) {
    out.push_back(static_cast<BYTE>(colour));
    out.push_back(static_cast<BYTE>(colour >> 8));
    out.push_back(static_cast<BYTE>(colour >> 16));
    out.push_back(0);
  }
}

// The bitmap's palette, extended with opaque black to reach every index in use.
std::vector<ARGB> PaletteCoveringPixels(const GpBitmap& bitmap) {
  BYTE largest = 0;
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* row = bitmap.Row(y);
    largest = std::max(largest, *std::max_element(row, row + bitmap.Width()));
  }
  std::vector<ARGB> palette = bitmap.Palette();
  // Cut first, because a byte index reaches 256 entries at most; the extension below cannot pass
  // that either, as largest is at most 255.
  palette.resize(std::min<std::size_t>(palette.size(), 256));
  // With 16 colours and a largest index of 20, entries 16 to 20 are added as black.
  if (palette.size() <= largest) palette.resize(largest + 1u, 0xFF000000u);
  return palette;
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
    // The zero fill supplies the row padding, as packRow writes pixels only. The row's address is
    // taken after the resize, which may move the buffer.
    out.resize(start + rowBytes, 0);
    packRow(bitmap.Row(y), out.data() + start);
  }
}

}  // namespace

// The file is built in a local vector and moved to out at the end, so an unsupported format leaves
// out as it was.
Status EncodeBmp(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  FileShape shape;
  const INT width = bitmap.Width();
  if (bitmap.Format() == PixelFormat8bppIndexed) {
    shape.bitCount = 8;
    shape.palette = PaletteCoveringPixels(bitmap);
  } else if (bitmap.Format() == PixelFormat32bppARGB) {
    const bool opaque = IsOpaque(bitmap);
    shape.bitCount = opaque ? 24 : 32;
    // Header size and compression change together: the bit-field compression announces the masks
    // that the longer header carries.
    if (!opaque) {
      shape.headerSize = bmp::kV5HeaderSize;
      shape.compression = bmp::kCompressionBitFields;
    }
  } else {
    return InvalidParameter;
  }

  std::vector<BYTE> file;
  file.reserve(static_cast<std::size_t>(bmp::kFileHeaderSize + shape.headerSize + shape.palette.size() * 4 +
                                        bmp::RowBytes(width, shape.bitCount) * bitmap.Height()));
  AppendHeaders(bitmap, shape, file);
  switch (shape.bitCount) {
    case 8:
    case 32:
      AppendRows(bitmap, shape.bitCount, file, [width, &shape](const BYTE* row, BYTE* stored) {
        // One byte per pixel at 8 bits, four at 32.
        std::copy(row, row + static_cast<std::size_t>(width) * (shape.bitCount / 8), stored);
      });
      break;
    default:
      AppendRows(bitmap, shape.bitCount, file, [width](const BYTE* row, BYTE* stored) {
        // Drops the alpha byte, known to be 255 here. A width of 3 fills 9 bytes of a 12-byte row.
        for (INT x = 0; x < width; ++x, row += 4, stored += 3) std::copy(row, row + 3, stored);
      });
      break;
  }
  out = std::move(file);
  return Ok;
}

}  // namespace Gdiplus::codecs
