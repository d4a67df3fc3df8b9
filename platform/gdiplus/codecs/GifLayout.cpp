#include "gdiplus/codecs/GifLayout.h"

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

struct GraphicControl {
  bool hasTransparency = false;
  unsigned transparentIndex = 0;
};

// Reads forward through the file; every read is checked against its end.
class BlockReader {
 public:
  explicit BlockReader(FileBytes file) : file_(file) {}

  bool Has(std::size_t count) const { return file_.size() - at_ >= count; }
  const BYTE* Take(std::size_t count) {
    const BYTE* start = file_.data() + at_;
    at_ += count;
    return start;
  }

  // A colour table of 2^(size+1) RGB triples when the flags say there is one.
  bool ReadColourTable(BYTE flags, ColourTable& table) {
    if ((flags & kHasColourTable) == 0) return true;
    table.count = std::size_t{2} << (flags & 0x07);
    if (!Has(table.count * 3)) return false;
    table.offset = at_;
    Take(table.count * 3);
    return true;
  }

  // Skips a chain of data sub-blocks up to and including its empty terminator;
  // first gets the first sub-block (null and 0 when the chain is empty).
  bool SkipSubBlocks(const BYTE** first = nullptr, std::size_t* firstSize = nullptr) {
    bool atFirst = true;
    while (Has(1)) {
      const std::size_t size = *Take(1);
      if (size == 0) return true;
      if (!Has(size)) return false;
      const BYTE* data = Take(size);
      if (atFirst && first != nullptr) {
        *first = data;
        *firstSize = size;
      }
      atFirst = false;
    }
    return false;
  }

 private:
  FileBytes file_;
  std::size_t at_ = 0;
};

INT ReadWord(const BYTE* at) { return static_cast<INT>(at[0] | (at[1] << 8)); }

bool ReadScreen(BlockReader& reader, GifLayout& layout) {
  if (!reader.Has(kHeaderBytes + kScreenDescriptorBytes)) return false;
  reader.Take(kHeaderBytes);
  const BYTE* screen = reader.Take(kScreenDescriptorBytes);
  layout.screenWidth = ReadWord(screen);
  layout.screenHeight = ReadWord(screen + 2);
  layout.backgroundIndex = screen[5];
  return reader.ReadColourTable(screen[4], layout.globalTable);
}

// An extension block; a graphic control extension sets the next frame's transparency.
bool ReadExtension(BlockReader& reader, GraphicControl& control) {
  if (!reader.Has(1)) return false;
  const BYTE label = *reader.Take(1);
  const BYTE* data = nullptr;
  std::size_t size = 0;
  if (!reader.SkipSubBlocks(&data, &size)) return false;
  if (label == kGraphicControlLabel && data != nullptr && size >= 4) {
    control.hasTransparency = (data[0] & 0x01) != 0;
    control.transparentIndex = data[3];
  }
  return true;
}

bool ReadFrame(BlockReader& reader, const GraphicControl& control, GifLayout& layout) {
  if (!reader.Has(kImageDescriptorBytes)) return false;
  const BYTE* descriptor = reader.Take(kImageDescriptorBytes);
  layout.frameLeft = ReadWord(descriptor);
  layout.frameTop = ReadWord(descriptor + 2);
  layout.frameWidth = ReadWord(descriptor + 4);
  layout.frameHeight = ReadWord(descriptor + 6);
  layout.interlaced = (descriptor[8] & kInterlaced) != 0;
  layout.hasTransparency = control.hasTransparency;
  layout.transparentIndex = control.transparentIndex;
  if (!reader.ReadColourTable(descriptor[8], layout.localTable) || !reader.Has(1)) return false;
  const unsigned codeSize = *reader.Take(1);
  if (codeSize < kSmallestCodeSize || codeSize > kLargestCodeSize) return false;
  return reader.SkipSubBlocks();
}

}  // namespace

Status ReadGifLayout(FileBytes file, GifLayout& layout) {
  if (!IsGif(file)) return UnknownImageFormat;
  BlockReader reader(file);
  GifLayout read;
  if (!ReadScreen(reader, read)) return UnknownImageFormat;

  GraphicControl control;
  int frames = 0;
  while (true) {
    if (!reader.Has(1)) return UnknownImageFormat;  // no trailer: the file ends early
    const BYTE introducer = *reader.Take(1);
    if (introducer == kTrailer) break;
    if (introducer == kExtensionIntroducer) {
      if (!ReadExtension(reader, control)) return UnknownImageFormat;
    } else if (introducer == kImageSeparator) {
      // A second frame makes an animation, which one bitmap cannot hold.
      if (++frames > 1 || !ReadFrame(reader, control, read)) return UnknownImageFormat;
      control = GraphicControl{};
    } else {
      return UnknownImageFormat;
    }
  }
  const bool empty = read.screenWidth == 0 || read.screenHeight == 0 || read.frameWidth == 0 || read.frameHeight == 0;
  if (frames != 1 || empty) return UnknownImageFormat;
  layout = read;
  return Ok;
}

}  // namespace Gdiplus::codecs::gif
