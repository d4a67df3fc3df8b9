// Writing GIF files through giflib, one frame after another. The first
// frame gives the screen (its own size for a still image, the screen its
// placement names for a frame of an animation), the global colour table
// (the file's, kept with the first frame, else the first frame's palette),
// the background, the loop count and the comments and application
// extensions. Each frame goes at its place with its delay, disposal and
// transparent entry in a graphic control extension, and with a colour
// table of its own when it had one or when its colours are not the global
// table's.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/IndexedRows.h"
#include "gdiplus/codecs/gif/GifMetadata.h"
#include "gdiplus/codecs/gif/GifPalette.h"

#include <gif_lib.h>

#include <algorithm>
#include <functional>
#include <new>

namespace Gdiplus::codecs {
namespace {

constexpr INT kLargestField = 0xFFFF;

struct MemoryOutput {
  std::vector<BYTE> bytes;
};

// giflib's output callback: no exception may cross its C frames, so a
// failed allocation is a short write, which giflib reports as an error.
int WriteToMemory(GifFileType* file, const GifByteType* data, int count) {
  auto* output = static_cast<MemoryOutput*>(file->UserData);
  try {
    output->bytes.insert(output->bytes.end(), data, data + std::max(count, 0));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return count;
}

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

// Where a frame goes and how it is shown, from its property items; a
// bitmap without them is a still image, its own screen.
struct FramePlace {
  INT left = 0;
  INT top = 0;
  INT screenWidth = 0;
  INT screenHeight = 0;
  unsigned delay = 0;
  unsigned disposal = 0;
  bool localPalette = false;
};

FramePlace PlaceOf(const GpBitmap& bitmap) {
  FramePlace place{0, 0, bitmap.Width(), bitmap.Height()};
  const PropertyItems& items = bitmap.Properties();
  if (const auto placement = LongsOf(items, PropertyTagFramePlacement, 4)) {
    place.left = static_cast<INT>(std::min<std::uint32_t>((*placement)[0], kLargestField + 1));
    place.top = static_cast<INT>(std::min<std::uint32_t>((*placement)[1], kLargestField + 1));
    place.screenWidth = static_cast<INT>(std::min<std::uint32_t>((*placement)[2], kLargestField + 1));
    place.screenHeight = static_cast<INT>(std::min<std::uint32_t>((*placement)[3], kLargestField + 1));
  }
  if (const auto delay = LongOf(items, PropertyTagFrameDelay)) place.delay = std::min<std::uint32_t>(*delay, 0xFFFF);
  const auto disposal = BytesOf(items, PropertyTagFrameDisposal);
  if (disposal.size() == 1) place.disposal = disposal[0] & 0x07;
  const auto local = BytesOf(items, PropertyTagFrameLocalPalette);
  place.localPalette = local.size() == 1 && local[0] != 0;
  return place;
}

// What one frame needs: a palette of up to 256 entries and a way to fill
// each row with indices into it.
struct IndexedFrame {
  INT width = 0;
  INT height = 0;
  std::vector<ARGB> palette;
  int transparentIndex = -1;
  std::function<void(INT y, GifPixelType* line)> fillRow;
};

// A GIF colour table holds a power of two of entries, at least 2; the rest are black.
ColourMap MakeColourMap(const std::vector<ARGB>& palette) {
  int size = 2;
  while (static_cast<std::size_t>(size) < palette.size()) size *= 2;
  ColourMap map(GifMakeMapObject(size, nullptr));
  if (!map) return map;
  for (int i = 0; i < size; ++i) {
    const ARGB colour = static_cast<std::size_t>(i) < palette.size() ? palette[i] : 0;
    map->Colors[i] = GifColorType{static_cast<GifByteType>(colour >> 16), static_cast<GifByteType>(colour >> 8),
                                  static_cast<GifByteType>(colour)};
  }
  return map;
}

// The colours of a table as stored, RGB triples, as opaque entries.
std::vector<ARGB> ColoursOfTable(std::span<const BYTE> rgb) {
  std::vector<ARGB> colours(std::min<std::size_t>(rgb.size() / 3, 256));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = kOpaqueBlack | (ARGB{rgb[i * 3]} << 16) | (ARGB{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  }
  return colours;
}

// The same colours, whatever their alpha: transparency is the frame's own.
bool SameColours(const std::vector<ARGB>& a, const std::vector<ARGB>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](ARGB x, ARGB y) { return (x & 0x00FFFFFFu) == (y & 0x00FFFFFFu); });
}

bool PutGraphicControl(GifFileType* file, const IndexedFrame& frame, const FramePlace& place) {
  if (frame.transparentIndex < 0 && place.delay == 0 && place.disposal == 0) return true;
  const GraphicsControlBlock control{static_cast<int>(place.disposal), false, static_cast<int>(place.delay),
                                     frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  return EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
}

// An indexed bitmap keeps its indices; its palette reaches every index in use.
IndexedFrame FrameOfIndexed(const GpBitmap& bitmap) {
  IndexedFrame frame{bitmap.Width(), bitmap.Height(), PaletteCoveringPixels(bitmap), -1, nullptr};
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
      line[x] =
          palette.IndexOf(static_cast<ARGB>(pixel[0] | (pixel[1] << 8) | (pixel[2] << 16) | (ARGB{pixel[3]} << 24)));
    }
  };
  return frame;
}

class GifWriter final : public FrameWriter {
 public:
  // A writer of several frames writes GIF89a whatever its first frame needs,
  // since a later frame may need what GIF87a lacks.
  explicit GifWriter(bool severalFrames) : severalFrames_(severalFrames) {}

  // A frame that is not written whole closes the writer, memory running
  // out on the way too.
  Status Add(const GpBitmap& bitmap) override {
    if (closed_) return WrongState;
    closed_ = true;
    Status status = InvalidParameter;
    try {
      if (bitmap.Format() == PixelFormat8bppIndexed) {
        status = Put(bitmap, FrameOfIndexed(bitmap));
      } else if (bitmap.Format() == PixelFormat32bppARGB) {
        const gif::ArgbPalette palette(bitmap);
        status = Put(bitmap, FrameOfArgb(bitmap, palette));
      }
    } catch (const std::bad_alloc&) {
      status = OutOfMemory;
    }
    closed_ = status != Ok;
    return status;
  }

  Status Finish(std::vector<BYTE>& out) override {
    if (closed_ || !encoder_) return WrongState;
    closed_ = true;
    try {
      if (!gif::PutGifExtensions(encoder_.get(), firstItems_, true)) return GenericError;
    } catch (const std::bad_alloc&) {
      return OutOfMemory;
    }
    int error = 0;
    if (EGifCloseFile(encoder_.release(), &error) != GIF_OK) return GenericError;
    out = std::move(output_.bytes);
    return Ok;
  }

 private:
  // The header, screen, global table and leading extensions, from the first frame.
  Status Begin(const GpBitmap& first, const IndexedFrame& frame, const FramePlace& place) {
    const PropertyItems& items = first.Properties();
    const std::span<const BYTE> stored = BytesOf(items, PropertyTagGlobalPalette);
    globalTable_ = stored.size() >= 3 ? ColoursOfTable(stored) : frame.palette;
    const ColourMap map = MakeColourMap(globalTable_);
    if (!map) return OutOfMemory;
    const auto background = BytesOf(items, PropertyTagIndexBackground);
    int error = 0;
    encoder_.reset(EGifOpen(&output_, &WriteToMemory, &error));
    if (!encoder_) return OutOfMemory;
    EGifSetGifVersion(encoder_.get(), severalFrames_ || frame.transparentIndex >= 0 || place.delay != 0 ||
                                          place.disposal != 0 || gif::HasGifExtensions(items));
    if (EGifPutScreenDesc(encoder_.get(), place.screenWidth, place.screenHeight, 8,
                          background.size() == 1 ? background[0] : 0, map.get()) != GIF_OK ||
        !gif::PutGifExtensions(encoder_.get(), items, false)) {
      return GenericError;
    }
    firstItems_ = items;
    return Ok;
  }

  Status Put(const GpBitmap& bitmap, const IndexedFrame& frame) {
    const FramePlace place = PlaceOf(bitmap);
    if (frame.width > kLargestField || frame.height > kLargestField || place.left > kLargestField ||
        place.top > kLargestField || place.screenWidth > kLargestField || place.screenHeight > kLargestField) {
      return InvalidParameter;
    }
    if (!encoder_) {
      if (const Status status = Begin(bitmap, frame, place); status != Ok) return status;
    }
    ColourMap local;
    if (place.localPalette || !SameColours(frame.palette, globalTable_)) {
      local = MakeColourMap(frame.palette);
      if (!local) return OutOfMemory;
    } else {
      // giflib lets go of the previous frame's colour table without freeing
      // it when a frame has none of its own: free it here.
      GifFreeMapObject(encoder_->Image.ColorMap);
      encoder_->Image.ColorMap = nullptr;
    }
    if (!PutGraphicControl(encoder_.get(), frame, place) ||
        EGifPutImageDesc(encoder_.get(), place.left, place.top, frame.width, frame.height, false, local.get()) !=
            GIF_OK) {
      return GenericError;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width));
    for (INT y = 0; y < frame.height; ++y) {
      frame.fillRow(y, line.data());
      if (EGifPutLine(encoder_.get(), line.data(), frame.width) != GIF_OK) return GenericError;
    }
    return Ok;
  }

  bool severalFrames_;
  bool closed_ = false;  // after a failure or the finish, nothing more is written
  MemoryOutput output_;  // giflib writes here; declared before the encoder, which refers to it
  GifEncoder encoder_;
  std::vector<ARGB> globalTable_;
  PropertyItems firstItems_;  // for the extensions after the frames
};

}  // namespace

Status EncodeGif(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  GifWriter writer(false);
  const Status status = writer.Add(bitmap);
  return status == Ok ? writer.Finish(out) : status;
}

Status StartGifFrames(const GpBitmap& first, std::unique_ptr<FrameWriter>& out) {
  auto writer = std::make_unique<GifWriter>(true);
  if (const Status status = writer->Add(first); status != Ok) return status;
  out = std::move(writer);
  return Ok;
}

}  // namespace Gdiplus::codecs
