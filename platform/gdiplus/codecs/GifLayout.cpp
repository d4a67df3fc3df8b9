#include "gdiplus/codecs/GifLayout.h"

#include "gdiplus/codecs/ByteReader.h"

namespace Gdiplus::codecs::gif {
namespace {

constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kScreenDescriptorBytes = 7;
constexpr std::size_t kImageDescriptorBytes = 9;
constexpr BYTE kExtensionIntroducer = 0x21;
constexpr BYTE kImageSeparator = 0x2C;
constexpr BYTE kTrailer = 0x3B;
constexpr BYTE kGraphicControlLabel = 0xF9;
constexpr BYTE kHasColourTable = 0x80;
constexpr BYTE kInterlaced = 0x40;
constexpr unsigned kSmallestCodeSize = 2;
constexpr unsigned kLargestCodeSize = 8;
// Comments and application extensions kept of one file: a crafted file of
// millions of tiny ones must not take memory by the gigabyte.
constexpr std::size_t kMaxKeptExtensions = 1024;

struct GraphicControl {
  bool hasTransparency = false;
  unsigned transparentIndex = 0;
};

// A colour table of 2^(size+1) RGB triples when the flags say there is one.
Refusal ReadColourTable(ByteReader& reader, BYTE flags, ColourTable& table) {
  if ((flags & kHasColourTable) == 0) return Refusal::None;
  const std::size_t count = std::size_t{2} << (flags & 0x07);
  const std::size_t offset = reader.Position();
  if (!reader.Skip(count * 3)) return Refusal::TruncatedData;
  table = {offset, count};
  return Refusal::None;
}

// Skips a chain of data sub-blocks up to and including its empty
// terminator; first gets the first sub-block (empty when the chain is).
Refusal SkipSubBlocks(ByteReader& reader, FileBytes* first = nullptr) {
  bool atFirst = true;
  while (const auto size = reader.U8()) {
    if (*size == 0) return Refusal::None;
    const auto data = reader.Take(*size);
    if (!data) return Refusal::TruncatedData;
    if (atFirst && first != nullptr) *first = *data;
    atFirst = false;
  }
  return Refusal::TruncatedData;
}

Refusal ReadScreen(ByteReader& reader, GifLayout& layout) {
  const auto screen = reader.Skip(kHeaderBytes) ? reader.Take(kScreenDescriptorBytes) : std::nullopt;
  if (!screen) return Refusal::TruncatedData;
  layout.screenWidth = ReadU16LE(&(*screen)[0]);
  layout.screenHeight = ReadU16LE(&(*screen)[2]);
  layout.backgroundIndex = (*screen)[5];
  return ReadColourTable(reader, (*screen)[4], layout.globalTable);
}

// An extension block; a graphic control extension sets the next frame's
// transparency, comments and application extensions that hold data are
// kept.
Refusal ReadExtension(ByteReader& reader, bool afterImage, GraphicControl& control, GifLayout& layout) {
  const auto label = reader.U8();
  if (!label) return Refusal::TruncatedData;
  const std::size_t start = reader.Position();
  FileBytes data;
  if (const Refusal refusal = SkipSubBlocks(reader, &data); refusal != Refusal::None) return refusal;
  if (*label == kGraphicControlLabel && data.size() >= 4) {
    control.hasTransparency = (data[0] & 0x01) != 0;
    control.transparentIndex = data[3];
  }
  const std::size_t size = reader.Position() - start;
  const bool kept = *label == kCommentLabel || *label == kApplicationLabel;
  if (kept && !data.empty() && layout.extensions.size() < kMaxKeptExtensions) {
    layout.extensions.push_back(KeptExtension{*label, afterImage, start, size});
  }
  return Refusal::None;
}

Refusal ReadFrame(ByteReader& reader, const GraphicControl& control, GifLayout& layout) {
  const auto descriptor = reader.Take(kImageDescriptorBytes);
  if (!descriptor) return Refusal::TruncatedData;
  layout.frameLeft = ReadU16LE(&(*descriptor)[0]);
  layout.frameTop = ReadU16LE(&(*descriptor)[2]);
  layout.frameWidth = ReadU16LE(&(*descriptor)[4]);
  layout.frameHeight = ReadU16LE(&(*descriptor)[6]);
  layout.interlaced = ((*descriptor)[8] & kInterlaced) != 0;
  layout.hasTransparency = control.hasTransparency;
  layout.transparentIndex = control.transparentIndex;
  if (const Refusal refusal = ReadColourTable(reader, (*descriptor)[8], layout.localTable); refusal != Refusal::None) {
    return refusal;
  }
  const auto codeSize = reader.U8();
  if (!codeSize) return Refusal::TruncatedData;
  if (*codeSize < kSmallestCodeSize || *codeSize > kLargestCodeSize) return Refusal::CorruptData;
  return SkipSubBlocks(reader);
}

}  // namespace

Refusal ReadGifLayout(FileBytes file, GifLayout& layout) {
  if (!IsGif(file)) return Refusal::UnknownFormat;
  ByteReader reader(file);
  GifLayout read;
  if (const Refusal refusal = ReadScreen(reader, read); refusal != Refusal::None) return refusal;

  GraphicControl control;
  int frames = 0;
  while (true) {
    const auto introducer = reader.U8();
    if (!introducer) return Refusal::TruncatedData;  // no trailer
    if (*introducer == kTrailer) break;
    Refusal refusal = Refusal::CorruptData;
    if (*introducer == kExtensionIntroducer) {
      refusal = ReadExtension(reader, frames != 0, control, read);
    } else if (*introducer == kImageSeparator) {
      // A second frame makes an animation, which one bitmap cannot hold.
      if (++frames > 1) return Refusal::Animated;
      refusal = ReadFrame(reader, control, read);
      control = GraphicControl{};
    }
    if (refusal != Refusal::None) return refusal;
  }
  if (frames == 0) return Refusal::NoPixels;
  const bool empty = read.screenWidth == 0 || read.screenHeight == 0 || read.frameWidth == 0 || read.frameHeight == 0;
  if (empty) return Refusal::NoPixels;
  layout = read;
  return Refusal::None;
}

}  // namespace Gdiplus::codecs::gif
