// Reading GIF files. A still image becomes one 8-bit indexed bitmap of its
// logical screen, its frame in place. An animation becomes one 8-bit
// indexed bitmap for each frame as the file stores it, never composed onto
// the screen: its rectangle, palette (local or global), transparency,
// delay and disposal stay the frame's own, so that a trim can keep an
// optimised animation optimised. The comments, application extensions and
// loop count go with the first bitmap. giflib decodes the LZW data; the
// block structure was checked before it runs.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/IndexedRows.h"
#include "gdiplus/codecs/gif/GifLayout.h"
#include "gdiplus/codecs/gif/GifMetadata.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace Gdiplus::codecs {
namespace {

using gif::FrameLayout;
using gif::GifLayout;

// giflib's input: the file's bytes in memory.
struct MemoryInput {
  FileBytes bytes;
  std::size_t at = 0;
};

int ReadFromMemory(GifFileType* file, GifByteType* buffer, int wanted) {
  auto* input = static_cast<MemoryInput*>(file->UserData);
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(wanted, 0)), input->bytes.size() - input->at);
  std::memcpy(buffer, input->bytes.data() + input->at, count);
  input->at += count;
  return static_cast<int>(count);
}

struct GifDecoderClose {
  void operator()(GifFileType* file) const noexcept {
    int ignored = 0;
    DGifCloseFile(file, &ignored);
  }
};
using GifDecoder = std::unique_ptr<GifFileType, GifDecoderClose>;

// Runs giflib up to the next frame's image descriptor, past any extensions.
bool SeekFrame(GifFileType* file) {
  while (true) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(file, &record) != GIF_OK) return false;
    if (record == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(file) == GIF_OK;
    if (record != EXTENSION_RECORD_TYPE) return false;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(file, &code, &block) != GIF_OK) return false;
    while (block != nullptr) {
      if (DGifGetExtensionNext(file, &block) != GIF_OK) return false;
    }
  }
}

// Frame rows in the order the file stores them: as they are, or in the four
// passes of an interlaced frame.
std::vector<INT> StoredRowOrder(INT height, bool interlaced) {
  std::vector<INT> order;
  order.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (INT y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr std::array<std::pair<INT, INT>, 4> kPasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
  for (const auto& [start, step] : kPasses) {
    for (INT y = start; y < height; y += step) order.push_back(y);
  }
  return order;
}

// Every frame and the screen within the engine's limits for one bitmap,
// and the frames of an animation within its memory for one image.
Refusal CheckSizes(const GifLayout& layout, const EngineLimits& limits) {
  if (const Refusal refusal = CheckDecodedSize(layout.screenWidth, layout.screenHeight, PixelFormat8bppIndexed, limits);
      refusal != Refusal::None) {
    return refusal;
  }
  std::int64_t bytes = 0;
  for (const FrameLayout& frame : layout.frames) {
    // A frame is decoded whole even where it lies off the screen.
    const Refusal refusal = CheckDecodedSize(frame.width, frame.height, PixelFormat8bppIndexed, limits);
    if (refusal != Refusal::None) return refusal;
    bytes += StrideFor(frame.width, PixelFormat8bppIndexed) * frame.height;
    if (layout.frames.size() > 1 && bytes > limits.MaxImageBytes()) return Refusal::FramesTooLarge;
  }
  return Refusal::None;
}

bool FrameCoversScreen(const GifLayout& layout, const FrameLayout& frame) {
  return frame.left == 0 && frame.top == 0 && frame.width >= layout.screenWidth && frame.height >= layout.screenHeight;
}

// Decodes every row of a still image's frame; the part inside the screen
// lands at the frame's offset, the rest is clipped. largestIndex grows to
// cover what landed.
bool DrawStill(GifFileType* file, const GifLayout& layout, const FrameLayout& frame, GpBitmap& screen,
               unsigned& largestIndex) {
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width));
  const INT visibleWidth = std::clamp(layout.screenWidth - frame.left, 0, frame.width);
  for (const INT frameRow : StoredRowOrder(frame.height, frame.interlaced)) {
    if (DGifGetLine(file, line.data(), frame.width) != GIF_OK) return false;
    const INT y = frame.top + frameRow;
    if (y >= layout.screenHeight || visibleWidth == 0) continue;
    const auto visible = line.begin() + visibleWidth;
    std::copy(line.begin(), visible, screen.Row(y) + frame.left);
    largestIndex = std::max<unsigned>(largestIndex, *std::max_element(line.begin(), visible));
  }
  return true;
}

// Decodes every row of an animation's frame into its own bitmap.
bool DrawFrame(GifFileType* file, const FrameLayout& frame, GpBitmap& bitmap, unsigned& largestIndex) {
  for (const INT row : StoredRowOrder(frame.height, frame.interlaced)) {
    BYTE* pixels = bitmap.Row(row);
    if (DGifGetLine(file, pixels, frame.width) != GIF_OK) return false;
    largestIndex = std::max<unsigned>(largestIndex, *std::max_element(pixels, pixels + frame.width));
  }
  return true;
}

// The colours of a table, opaque.
std::vector<ARGB> ColoursOfTable(FileBytes file, const gif::ColourTable& table) {
  std::vector<ARGB> colours(table.count);
  const FileBytes rgb = file.subspan(table.offset, table.count * 3);  // the layout placed it inside the file
  for (std::size_t i = 0; i < table.count; ++i) {
    colours[i] = kOpaqueBlack | (ARGB{rgb[i * 3]} << 16) | (ARGB{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  }
  return colours;
}

// The frame's colour table, else the global one, covering every index in
// use; the transparent entry gets alpha 0.
void SetPalette(FileBytes file, const GifLayout& layout, const FrameLayout& frame, unsigned largestIndex,
                GpBitmap& bitmap) {
  std::vector<ARGB> palette = ColoursOfTable(file, layout.TableOf(frame));
  CoverIndices(palette, largestIndex);
  if (frame.hasTransparency && frame.transparentIndex < palette.size()) {
    palette[frame.transparentIndex] &= 0x00FFFFFFu;
  }
  const bool translucent =
      std::any_of(palette.begin(), palette.end(), [](ARGB colour) { return (colour >> 24) != 0xFF; });
  bitmap.Palette() = std::move(palette);
  if (translucent) bitmap.SetPaletteFlags(PaletteFlagsHasAlpha);
}

Refusal DecodeStill(FileBytes file, const GifLayout& layout, const EngineLimits& limits, GifFileType* decoder,
                    DecodedFrames& out) {
  const FrameLayout& frame = layout.frames.front();
  std::unique_ptr<GpBitmap> screen;
  if (GpBitmap::Create(limits, layout.screenWidth, layout.screenHeight, PixelFormat8bppIndexed, screen) != Ok) {
    return Refusal::OutOfMemory;
  }
  // Pixels the frame leaves uncovered show the transparent index, or the background.
  unsigned largestIndex = 0;
  if (!FrameCoversScreen(layout, frame)) {
    const unsigned fill = frame.hasTransparency ? frame.transparentIndex : layout.backgroundIndex;
    for (INT y = 0; y < screen->Height(); ++y) std::memset(screen->Row(y), static_cast<int>(fill), screen->Stride());
    largestIndex = fill;
  }
  // The block structure was checked whole, so giflib fails only on the LZW data.
  if (!SeekFrame(decoder) || !DrawStill(decoder, layout, frame, *screen, largestIndex)) return Refusal::CorruptData;
  SetPalette(file, layout, frame, largestIndex, *screen);
  // The screen's background index and the delay a viewer waits on the
  // picture go back with it.
  SetRecord(screen->Properties(), PropertyTagIndexBackground,
            EncodeBackgroundIndex(static_cast<BYTE>(layout.backgroundIndex)));
  if (frame.delay != 0) SetRecord(screen->Properties(), PropertyTagFrameDelay, EncodeFrameDelay(frame.delay));
  out.push_back(std::move(screen));
  return Refusal::None;
}

// What places a frame of an animation and tells how it is shown.
FrameRecord RecordOfFrame(const GifLayout& layout, const FrameLayout& frame) {
  const FramePlacement placement{static_cast<std::uint32_t>(frame.left), static_cast<std::uint32_t>(frame.top),
                                 static_cast<std::uint32_t>(layout.screenWidth),
                                 static_cast<std::uint32_t>(layout.screenHeight)};
  return FrameRecord{placement, frame.delay, static_cast<BYTE>(frame.disposal), frame.localTable.count != 0};
}

// The screen's own items, kept with the first frame.
void SetScreenItems(FileBytes file, const GifLayout& layout, PropertyItems& items) {
  if (layout.globalTable.count != 0) {
    SetRecord(items, PropertyTagGlobalPalette, EncodeGlobalPalette(ColoursOfTable(file, layout.globalTable)));
  }
  SetRecord(items, PropertyTagIndexBackground, EncodeBackgroundIndex(static_cast<BYTE>(layout.backgroundIndex)));
}

Refusal DecodeAnimation(FileBytes file, const GifLayout& layout, const EngineLimits& limits, GifFileType* decoder,
                        DecodedFrames& out) {
  for (const FrameLayout& frame : layout.frames) {
    std::unique_ptr<GpBitmap> bitmap;
    if (GpBitmap::Create(limits, frame.width, frame.height, PixelFormat8bppIndexed, bitmap) != Ok)
      return Refusal::OutOfMemory;
    unsigned largestIndex = 0;
    if (!SeekFrame(decoder) || !DrawFrame(decoder, frame, *bitmap, largestIndex)) return Refusal::CorruptData;
    SetPalette(file, layout, frame, largestIndex, *bitmap);
    SetFrameRecord(bitmap->Properties(), RecordOfFrame(layout, frame));
    out.push_back(std::move(bitmap));
  }
  SetScreenItems(file, layout, out.front()->Properties());
  return Refusal::None;
}

}  // namespace

bool IsGif(FileBytes head) {
  return head.size() >= 6 && (std::memcmp(head.data(), "GIF87a", 6) == 0 || std::memcmp(head.data(), "GIF89a", 6) == 0);
}

Refusal DecodeGif(FileBytes file, const EngineLimits& limits, DecodedFrames& out) {
  GifLayout layout;
  if (const Refusal refusal = gif::ReadGifLayout(file, limits, layout); refusal != Refusal::None) return refusal;
  const bool everyFrameHasColours =
      std::all_of(layout.frames.begin(), layout.frames.end(),
                  [&](const FrameLayout& frame) { return layout.TableOf(frame).count != 0; });
  if (!everyFrameHasColours) return Refusal::NoColourTable;
  if (const Refusal refusal = CheckSizes(layout, limits); refusal != Refusal::None) return refusal;

  MemoryInput input{file};
  int openError = 0;
  const GifDecoder decoder(DGifOpen(&input, &ReadFromMemory, &openError));
  if (!decoder) return Refusal::OutOfMemory;
  DecodedFrames frames;
  try {
    const Refusal refusal = layout.frames.size() == 1 ? DecodeStill(file, layout, limits, decoder.get(), frames)
                                                      : DecodeAnimation(file, layout, limits, decoder.get(), frames);
    if (refusal != Refusal::None) return refusal;
    gif::ReadGifMetadata(file, layout, limits.maxMetadataBytes, frames.front()->Properties());
  } catch (const std::bad_alloc&) {
    return Refusal::OutOfMemory;
  }
  out = std::move(frames);
  return Refusal::None;
}

}  // namespace Gdiplus::codecs
