// Reading GIF files: the one frame of a still image onto its logical
// screen, as an 8-bit indexed bitmap, with its comments and application
// extensions as property items. giflib decodes the LZW data; the
// block structure was checked before it runs.
#include "gdiplus/codecs/Codecs.h"
#include "gdiplus/codecs/GifLayout.h"
#include "gdiplus/codecs/GifMetadata.h"
#include "gdiplus/codecs/IndexedRows.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace Gdiplus::codecs {
namespace {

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

// Runs giflib up to the frame's image descriptor, past any extensions.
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

bool FrameCoversScreen(const GifLayout& layout) {
  return layout.frameLeft == 0 && layout.frameTop == 0 && layout.frameWidth >= layout.screenWidth &&
         layout.frameHeight >= layout.screenHeight;
}

// Decodes every row of the frame; the part inside the screen lands at the
// frame's offset, the rest is clipped. largestIndex grows to cover what landed.
bool DrawFrame(GifFileType* file, const GifLayout& layout, GpBitmap& screen, unsigned& largestIndex) {
  std::vector<GifPixelType> line(static_cast<std::size_t>(layout.frameWidth));
  const INT visibleWidth = std::clamp(layout.screenWidth - layout.frameLeft, 0, layout.frameWidth);
  for (const INT frameRow : StoredRowOrder(layout.frameHeight, layout.interlaced)) {
    if (DGifGetLine(file, line.data(), layout.frameWidth) != GIF_OK) return false;
    const INT y = layout.frameTop + frameRow;
    if (y >= layout.screenHeight || visibleWidth == 0) continue;
    const auto visible = line.begin() + visibleWidth;
    std::copy(line.begin(), visible, screen.Row(y) + layout.frameLeft);
    largestIndex = std::max<unsigned>(largestIndex, *std::max_element(line.begin(), visible));
  }
  return true;
}

// The frame's colour table, else the global one, covering every index in
// use; the transparent entry gets alpha 0.
std::vector<ARGB> MakePalette(FileBytes file, const GifLayout& layout, unsigned largestIndex) {
  const gif::ColourTable& table = layout.localTable.count != 0 ? layout.localTable : layout.globalTable;
  std::vector<ARGB> palette(table.count);
  const FileBytes rgb = file.subspan(table.offset, table.count * 3);  // the layout placed it inside the file
  for (std::size_t i = 0; i < table.count; ++i) {
    palette[i] = kOpaqueBlack | (ARGB{rgb[i * 3]} << 16) | (ARGB{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  }
  CoverIndices(palette, largestIndex);
  if (layout.hasTransparency && layout.transparentIndex < palette.size()) {
    palette[layout.transparentIndex] &= 0x00FFFFFFu;
  }
  return palette;
}

bool HasTranslucentEntry(const std::vector<ARGB>& palette) {
  return std::any_of(palette.begin(), palette.end(), [](ARGB colour) { return (colour >> 24) != 0xFF; });
}

}  // namespace

bool IsGif(FileBytes head) {
  return head.size() >= 6 && (std::memcmp(head.data(), "GIF87a", 6) == 0 || std::memcmp(head.data(), "GIF89a", 6) == 0);
}

Refusal DecodeGif(FileBytes file, std::unique_ptr<GpBitmap>& out) {
  GifLayout layout;
  if (const Refusal refusal = gif::ReadGifLayout(file, layout); refusal != Refusal::None) return refusal;
  if (layout.localTable.count == 0 && layout.globalTable.count == 0) return Refusal::NoColourTable;
  // The frame is decoded whole even where it is clipped, so it is held to the engine's limits too.
  for (const auto& [width, height] :
       {std::pair{layout.frameWidth, layout.frameHeight}, std::pair{layout.screenWidth, layout.screenHeight}}) {
    const Refusal refusal = CheckDecodedSize(width, height, PixelFormat8bppIndexed);
    if (refusal != Refusal::None) return refusal;
  }
  std::unique_ptr<GpBitmap> screen;
  if (GpBitmap::Create(layout.screenWidth, layout.screenHeight, PixelFormat8bppIndexed, screen) != Ok) {
    return Refusal::OutOfMemory;
  }

  // Pixels the frame leaves uncovered show the transparent index, or the background.
  unsigned largestIndex = 0;
  if (!FrameCoversScreen(layout)) {
    const unsigned fill = layout.hasTransparency ? layout.transparentIndex : layout.backgroundIndex;
    for (INT y = 0; y < screen->Height(); ++y) std::memset(screen->Row(y), static_cast<int>(fill), screen->Stride());
    largestIndex = fill;
  }

  MemoryInput input{file};
  int openError = 0;
  const GifDecoder decoder(DGifOpen(&input, &ReadFromMemory, &openError));
  if (!decoder) return Refusal::OutOfMemory;
  // The block structure was checked whole, so giflib fails only on the LZW data.
  if (!SeekFrame(decoder.get()) || !DrawFrame(decoder.get(), layout, *screen, largestIndex)) {
    return Refusal::CorruptData;
  }
  screen->Palette() = MakePalette(file, layout, largestIndex);
  if (HasTranslucentEntry(screen->Palette())) screen->SetPaletteFlags(PaletteFlagsHasAlpha);
  gif::ReadGifMetadata(file, layout, screen->Properties());
  out = std::move(screen);
  return Refusal::None;
}

}  // namespace Gdiplus::codecs
