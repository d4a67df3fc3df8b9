/*
 * Walks the blocks of a GIF file once, from the header to the trailer, without decoding any
 * pixels. Colour tables and kept extensions are recorded as offsets into the file, so the layout
 * is of use only together with the same bytes. What a graphic control extension says is held back
 * until the next image descriptor, which takes it over. The result is gathered in a local layout
 * and handed over only on success, so a refused file leaves the caller's layout as it was.
 */
#include "gdiplus/codecs/gif/GifLayout.h"

#include "gdiplus/codecs/common/ByteReader.h"

#include <string_view>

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

// The graphic control extension's part of the next frame.
struct GraphicControl {
  bool hasTransparency = false;
  unsigned transparentIndex = 0;
  unsigned disposal = 0;
  unsigned delay = 0;
};

// A colour table of 2^(size+1) RGB triples when the flags say there is one.
Refusal ReadColourTable(ByteReader& reader, BYTE flags, ColourTable& table) {
  if ((flags & kHasColourTable) == 0) return Refusal::None;
  // The low three bits give the size: 0 means 2 entries (6 bytes) and 7 means 256 entries (768
  // bytes).
  const std::size_t count = std::size_t{2} << (flags & 0x07);
  const std::size_t offset = reader.Position();
  // The table is recorded only after the skip has succeeded, so a count other than 0 means that
  // all its bytes lie inside the file. The decoder takes its subspan on the strength of this.
  if (!reader.Skip(count * 3)) return Refusal::TruncatedData;
  table = {offset, count};
  return Refusal::None;
}

// Skips a chain of data sub-blocks up to and including its empty
// terminator; first gets the first sub-block (empty when the chain is).
Refusal SkipSubBlocks(ByteReader& reader, FileBytes* first = nullptr) {
  bool atFirst = true;
  // Running out of bytes before a size byte ends the loop, so a chain without its terminator is
  // truncated even when its last sub-block is whole.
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
  // The signature is skipped unread, since ReadGifLayout has already checked it.
  const auto screen = reader.Skip(kHeaderBytes) ? reader.Take(kScreenDescriptorBytes) : std::nullopt;
  if (!screen) return Refusal::TruncatedData;
  layout.screenWidth = ReadU16LE(&(*screen)[0]);
  layout.screenHeight = ReadU16LE(&(*screen)[2]);
  // Byte 4 holds the flags of the global table, which follows the descriptor directly.
  layout.backgroundIndex = (*screen)[5];
  return ReadColourTable(reader, (*screen)[4], layout.globalTable);
}

// An application extension that says how often the animation plays.
bool IsLoopingExtension(FileBytes identifier) {
  constexpr std::string_view kNetscape = "NETSCAPE2.0";
  constexpr std::string_view kAnimExts = "ANIMEXTS1.0";
  const std::string_view text(reinterpret_cast<const char*>(identifier.data()), identifier.size());
  return text == kNetscape || text == kAnimExts;
}

// The loop count of a looping extension's chain (already checked whole):
// its second sub-block, of sub-block id 1 and a 16-bit count.
std::optional<std::uint16_t> LoopCountOf(FileBytes chain) {
  // The chain starts at the size byte of the identifier. For 0B, the 11 identifier characters, 03
  // 01 05 00 and the terminator 00, the reader skips 11 bytes, takes the three after 03 and
  // answers 5.
  ByteReader reader(chain);
  const auto identifierSize = reader.U8();
  const auto size = identifierSize && reader.Skip(*identifierSize) ? reader.U8() : std::nullopt;
  // Three bytes are the id and the count. A terminator in this place reads as size 0 and gives no
  // count.
  const auto data = size && *size >= 3 ? reader.Take(*size) : std::nullopt;
  if (!data || (*data)[0] != 1) return std::nullopt;
  return ReadU16LE(&(*data)[1]);
}

// An extension block: a graphic control extension sets the next frame's
// transparency, disposal and delay, the first looping extension the loop
// count; comments and other application extensions that hold data are
// kept, up to the limit of kept extensions.
Refusal ReadExtension(FileBytes file, ByteReader& reader, bool afterImage, std::size_t maxKept, GraphicControl& control,
                      GifLayout& layout) {
  const auto label = reader.U8();
  if (!label) return Refusal::TruncatedData;
  // Just past the label, so the chain below runs from its first size byte through its terminator.
  const std::size_t start = reader.Position();
  FileBytes data;
  if (const Refusal refusal = SkipSubBlocks(reader, &data); refusal != Refusal::None) return refusal;
  const FileBytes chain = file.subspan(start, reader.Position() - start);
  if (*label == kGraphicControlLabel && data.size() >= 4) {
    // The flags are packed: 0x09 has bit 0 set for transparency, and bits 2 to 4 give disposal 2.
    control.hasTransparency = (data[0] & 0x01) != 0;
    control.disposal = (data[0] >> 2) & 0x07;
    control.delay = ReadU16LE(&data[1]);
    control.transparentIndex = data[3];
    return Refusal::None;
  }
  if (*label == kApplicationLabel && IsLoopingExtension(data)) {
    // An extension without a readable count leaves loopCount unset, so a later one can still
    // supply it. Either way it is not among the kept extensions.
    if (!layout.loopCount) layout.loopCount = LoopCountOf(chain);
    return Refusal::None;
  }
  const bool kept = *label == kCommentLabel || *label == kApplicationLabel;
  // Beyond the limit extensions are dropped quietly; the file is still read.
  if (kept && !data.empty() && layout.extensions.size() < maxKept) {
    layout.extensions.push_back(KeptExtension{*label, afterImage, start, chain.size()});
  }
  return Refusal::None;
}

Refusal ReadFrame(ByteReader& reader, const GraphicControl& control, GifLayout& layout) {
  const auto descriptor = reader.Take(kImageDescriptorBytes);
  if (!descriptor) return Refusal::TruncatedData;
  FrameLayout frame;
  frame.left = ReadU16LE(&(*descriptor)[0]);
  frame.top = ReadU16LE(&(*descriptor)[2]);
  frame.width = ReadU16LE(&(*descriptor)[4]);
  frame.height = ReadU16LE(&(*descriptor)[6]);
  frame.interlaced = ((*descriptor)[8] & kInterlaced) != 0;
  frame.hasTransparency = control.hasTransparency;
  frame.transparentIndex = control.transparentIndex;
  frame.disposal = control.disposal;
  frame.delay = control.delay;
  // Checked before the colour table and the data, so an empty frame is reported as such even if
  // the file breaks off after it.
  if (frame.width == 0 || frame.height == 0) return Refusal::NoPixels;
  if (const Refusal refusal = ReadColourTable(reader, (*descriptor)[8], frame.localTable); refusal != Refusal::None) {
    return refusal;
  }
  const auto codeSize = reader.U8();
  if (!codeSize) return Refusal::TruncatedData;
  // The code size byte that opens the LZW data; 8 bits are enough for the 256 indices of the
  // largest colour table.
  if (*codeSize < kSmallestCodeSize || *codeSize > kLargestCodeSize) return Refusal::CorruptData;
  // Only the chain of sub-blocks is checked here. Bad LZW codes inside it come to light when
  // giflib decodes the frame.
  if (const Refusal refusal = SkipSubBlocks(reader); refusal != Refusal::None) return refusal;
  layout.frames.push_back(frame);
  return Refusal::None;
}

}  // namespace

Refusal ReadGifLayout(FileBytes file, const EngineLimits& limits, GifLayout& layout) {
  if (!IsGif(file)) return Refusal::UnknownFormat;
  ByteReader reader(file);
  GifLayout read;
  if (const Refusal refusal = ReadScreen(reader, read); refusal != Refusal::None) return refusal;

  GraphicControl control;
  while (true) {
    const auto introducer = reader.U8();
    if (!introducer) return Refusal::TruncatedData;  // no trailer
    if (*introducer == kTrailer) break;
    // Stands for any introducer byte that neither branch below recognises.
    Refusal refusal = Refusal::CorruptData;
    if (*introducer == kExtensionIntroducer) {
      // An extension counts as after the image once one frame has been read, also when it lies
      // between two frames.
      refusal = ReadExtension(file, reader, !read.frames.empty(), limits.maxGifExtensions, control, read);
    } else if (*introducer == kImageSeparator) {
      // Tested before the frame is read, so exactly maxFrames frames pass and the next descriptor
      // is refused.
      if (read.frames.size() == limits.maxFrames) return Refusal::TooManyFrames;
      refusal = ReadFrame(reader, control, read);
      // A graphic control extension holds for one frame only; without the reset its delay and
      // transparency would carry over to later frames. If several precede an image, the last one
      // counts.
      control = GraphicControl{};
    }
    if (refusal != Refusal::None) return refusal;
  }
  // A screen side of 0 is refused only here, so a structural fault further on in the file is
  // reported first.
  if (read.frames.empty() || read.screenWidth == 0 || read.screenHeight == 0) return Refusal::NoPixels;
  layout = std::move(read);
  return Refusal::None;
}

}  // namespace Gdiplus::codecs::gif
