// Writing GIF files through giflib: one frame covering the screen, its
// palette as the global colour table, the transparent entry in a graphic
// control extension, the bitmap's comments and application extensions
// around it.
#include "gdiplus/codecs/Codecs.h"
#include "gdiplus/codecs/GifMetadata.h"
#include "gdiplus/codecs/GifPalette.h"
#include "gdiplus/codecs/IndexedRows.h"

#include <gif_lib.h>

#include <algorithm>
#include <functional>

namespace Gdiplus::codecs {
namespace {

// Collects what giflib writes. It must outlive the encoder, because closing the encoder still
// writes through this object.
struct MemoryOutput {
  std::vector<BYTE> bytes;
};

// giflib takes a return value other than the requested count as a failed write. A negative count
// appends nothing.
int WriteToMemory(GifFileType* file, const GifByteType* data, int count) {
  auto* output = static_cast<MemoryOutput*>(file->UserData);
  output->bytes.insert(output->bytes.end(), data, data + std::max(count, 0));
  return count;
}

// Closes the encoder on the early returns of WriteFrame, where the close result no longer matters.
struct GifEncoderClose {
  void operator()(GifFileType* file) const noexcept {
    int ignored = 0;
    EGifCloseFile(file, &ignored);
  }
};
using GifEncoder = std::unique_ptr<GifFileType, GifEncoderClose>;

struct ColourMapFree {
  void operator()(ColorMapObject* map) const noexcept { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, ColourMapFree>;

// What one frame needs: a palette of up to 256 entries and a way to fill
// each row with indices into it.
struct IndexedFrame {
  INT width = 0;
  INT height = 0;
  std::vector<ARGB> palette;
  // -1 means no transparent entry, and then no graphic control extension is written.
  int transparentIndex = -1;
  // Holds references to the bitmap, and for ARGB to its palette as well, so both must outlive the
  // frame.
  std::function<void(INT y, GifPixelType* line)> fillRow;
};

// A GIF colour table holds a power of two of entries, at least 2; the rest are black.
ColourMap MakeColourMap(const std::vector<ARGB>& palette) {
  // Five colours take size through 2, 4 and 8, leaving entries 5 to 7 black; an empty palette
  // gives two black entries. GifMakeMapObject returns null for a count that is not a power of two.
  int size = 2;
  while (static_cast<std::size_t>(size) < palette.size()) size *= 2;
  ColourMap map(GifMakeMapObject(size, nullptr));
  if (!map) return map;
  for (int i = 0; i < size; ++i) {
    const ARGB colour = static_cast<std::size_t>(i) < palette.size() ? palette[i] : 0;
    // Alpha is dropped here; transparency travels only as an index.
    map->Colors[i] = GifColorType{static_cast<GifByteType>(colour >> 16), static_cast<GifByteType>(colour >> 8),
                                  static_cast<GifByteType>(colour)};
  }
  return map;
}

// A graphic control extension applies to the image that follows it, so this has to run before the
// image descriptor is written.
bool PutTransparency(GifFileType* file, int transparentIndex) {
  if (transparentIndex < 0) return true;
  const GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  return EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
}

// Leaves out untouched unless every step succeeds, since the bytes are moved there only after the
// close.
Status WriteFrame(const IndexedFrame& frame, const PropertyItems& items, std::vector<BYTE>& out) {
  const ColourMap map = MakeColourMap(frame.palette);
  if (!map) return OutOfMemory;
  MemoryOutput output;
  int error = 0;
  GifEncoder encoder(EGifOpen(&output, &WriteToMemory, &error));
  if (!encoder) return OutOfMemory;
  // Has to precede EGifPutScreenDesc, which writes the signature. Extensions belong to GIF89a, so
  // a file without them stays GIF87a.
  EGifSetGifVersion(encoder.get(), frame.transparentIndex >= 0 || gif::HasGifExtensions(items));
  if (EGifPutScreenDesc(encoder.get(), frame.width, frame.height, 8, 0, map.get()) != GIF_OK ||
      !gif::PutGifExtensions(encoder.get(), items, false) || !PutTransparency(encoder.get(), frame.transparentIndex) ||
      EGifPutImageDesc(encoder.get(), 0, 0, frame.width, frame.height, false, nullptr) != GIF_OK) {
    return GenericError;
  }
  // EGifPutLine takes a mutable line, so rows are copied here and the const bitmap is never handed
  // over.
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width));
  for (INT y = 0; y < frame.height; ++y) {
    frame.fillRow(y, line.data());
    if (EGifPutLine(encoder.get(), line.data(), frame.width) != GIF_OK) return GenericError;
  }
  if (!gif::PutGifExtensions(encoder.get(), items, true)) return GenericError;
  // The close writes the trailer, so the bytes are complete only afterwards. Releasing first keeps
  // GifEncoderClose from closing the same file again.
  if (EGifCloseFile(encoder.release(), &error) != GIF_OK) return GenericError;
  out = std::move(output.bytes);
  return Ok;
}

// An indexed bitmap keeps its indices; its palette reaches every index in use.
IndexedFrame FrameOfIndexed(const GpBitmap& bitmap) {
  IndexedFrame frame{bitmap.Width(), bitmap.Height(), PaletteCoveringPixels(bitmap), -1, nullptr};
  // GIF has one transparent index, so the first entry with alpha 0 takes it. Partly translucent
  // entries come out opaque.
  const auto transparent =
      std::find_if(frame.palette.begin(), frame.palette.end(), [](ARGB colour) { return (colour >> 24) == 0; });
  if (transparent != frame.palette.end())
    frame.transparentIndex = static_cast<int>(transparent - frame.palette.begin());
  frame.fillRow = [&bitmap](INT y, GifPixelType* line) {
    std::copy(bitmap.Row(y), bitmap.Row(y) + bitmap.Width(), line);
  };
  return frame;
}

IndexedFrame FrameOfArgb(const GpBitmap& bitmap, const gif::ArgbPalette& palette) {
  IndexedFrame frame{bitmap.Width(), bitmap.Height(), palette.Colours(), palette.TransparentIndex(), nullptr};
  frame.fillRow = [&bitmap, &palette](INT y, GifPixelType* line) {
    const BYTE* pixel = bitmap.Row(y);
    for (INT x = 0; x < bitmap.Width(); ++x, pixel += 4) {
      // Bytes are stored blue, green, red, alpha: 10 20 30 FF in hex becomes 0xFF302010. Alpha is
      // widened to ARGB before the shift so that it cannot overflow a signed int.
      line[x] =
          palette.IndexOf(static_cast<ARGB>(pixel[0] | (pixel[1] << 8) | (pixel[2] << 16) | (ARGB{pixel[3]} << 24)));
    }
  };
  return frame;
}

}  // namespace

Status EncodeGif(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  // GIF stores width and height in 16 bits each.
  if (bitmap.Width() > 0xFFFF || bitmap.Height() > 0xFFFF) return InvalidParameter;
  if (bitmap.Format() == PixelFormat8bppIndexed) return WriteFrame(FrameOfIndexed(bitmap), bitmap.Properties(), out);
  if (bitmap.Format() == PixelFormat32bppARGB) {
    // Named rather than passed as a temporary because the frame's fillRow refers to it until
    // WriteFrame returns.
    const gif::ArgbPalette palette(bitmap);
    return WriteFrame(FrameOfArgb(bitmap, palette), bitmap.Properties(), out);
  }
  return InvalidParameter;
}

}  // namespace Gdiplus::codecs
