#include "gdiplus/codecs/common/ExifBlock.h"

#include "gdiplus/codecs/common/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace Gdiplus::codecs::exif {
namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kEntryBytes = 12;
constexpr std::size_t kInlineValueBytes = 4;
constexpr std::uint16_t kTiffMagic = 42;

constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeIfd = 13;

constexpr std::uint16_t kTagStripOffsets = 0x0111;
constexpr std::uint16_t kTagStripByteCounts = 0x0117;
constexpr std::uint16_t kTagThumbnailOffset = 0x0201;
constexpr std::uint16_t kTagThumbnailLength = 0x0202;
constexpr std::uint16_t kTagExifIfd = 0x8769;
constexpr std::uint16_t kTagGpsIfd = 0x8825;
constexpr std::uint16_t kTagInteropIfd = 0xA005;

// Bytes of one value of a TIFF type; 0 for a type we do not know.
std::size_t TypeBytes(std::uint16_t type) {
  switch (type) {
    case 1:  // BYTE
    case 2:  // ASCII
    case 6:  // SBYTE
    case 7:  // UNDEFINED
      return 1;
    case 3:  // SHORT
    case 8:  // SSHORT
      return 2;
    case 4:   // LONG
    case 9:   // SLONG
    case 11:  // FLOAT
    case 13:  // IFD
      return 4;
    case 5:   // RATIONAL
    case 10:  // SRATIONAL
    case 12:  // DOUBLE
      return 8;
    default:
      return 0;
  }
}

// The block's bytes in its byte order. Every read checks that its bytes lie
// inside the block.
class TiffView {
 public:
  TiffView(std::span<const BYTE> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  std::size_t Size() const { return bytes_.size(); }
  bool BigEndian() const { return bigEndian_; }
  bool Holds(std::uint64_t at, std::uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }

  std::optional<std::uint16_t> U16(std::uint64_t at) const {
    if (!Holds(at, 2)) return std::nullopt;
    const BYTE* bytes = bytes_.data() + at;
    return bigEndian_ ? ReadU16BE(bytes) : ReadU16LE(bytes);
  }
  std::optional<std::uint32_t> U32(std::uint64_t at) const {
    if (!Holds(at, 4)) return std::nullopt;
    const BYTE* bytes = bytes_.data() + at;
    return bigEndian_ ? ReadU32BE(bytes) : ReadU32LE(bytes);
  }

 private:
  std::span<const BYTE> bytes_;
  bool bigEndian_;
};

// The byte order and the offset of the first IFD; nothing for a block that
// is no TIFF block.
std::optional<std::uint32_t> ReadHeader(std::span<const BYTE> block, bool& bigEndian) {
  if (block.size() < kHeaderBytes) return std::nullopt;
  if (block[0] == 'I' && block[1] == 'I') {
    bigEndian = false;
  } else if (block[0] == 'M' && block[1] == 'M') {
    bigEndian = true;
  } else {
    return std::nullopt;
  }
  const TiffView view(block, bigEndian);
  if (view.U16(2) != kTiffMagic) return std::nullopt;
  return view.U32(4);
}

struct Entry {
  std::size_t at;  // where the entry starts
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;

  std::uint64_t ValueBytes() const { return std::uint64_t{count} * TypeBytes(type); }
};

struct Ifd {
  std::size_t at;
  std::vector<Entry> entries;
  std::size_t nextLinkAt;  // where the offset of the next IFD is stored
  std::uint32_t next;
};

std::optional<Ifd> ReadIfd(const TiffView& view, std::uint32_t offset) {
  const auto count = view.U16(offset);
  if (!count) return std::nullopt;
  const std::uint64_t linkAt = std::uint64_t{offset} + 2 + std::uint64_t{*count} * kEntryBytes;
  const auto next = view.U32(linkAt);
  if (!next) return std::nullopt;
  Ifd ifd{offset, {}, static_cast<std::size_t>(linkAt), *next};
  ifd.entries.reserve(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t at = offset + 2 + i * kEntryBytes;
    ifd.entries.push_back(Entry{at, *view.U16(at), *view.U16(at + 2), *view.U32(at + 4)});
  }
  return ifd;
}

const Entry* FindEntry(const Ifd& ifd, std::uint16_t tag) {
  const auto found =
      std::find_if(ifd.entries.begin(), ifd.entries.end(), [tag](const Entry& e) { return e.tag == tag; });
  return found == ifd.entries.end() ? nullptr : &*found;
}

// Where the entry's value lies: in the entry when it fits there, else at
// the offset the entry holds.
std::optional<std::uint64_t> ValueAt(const TiffView& view, const Entry& entry) {
  if (entry.ValueBytes() <= kInlineValueBytes) return entry.at + 8;
  return view.U32(entry.at + 8);
}

// Value number index of a SHORT, LONG or IFD entry.
std::optional<std::uint32_t> Element(const TiffView& view, const Entry& entry, std::uint32_t index) {
  if (index >= entry.count) return std::nullopt;
  const auto at = ValueAt(view, entry);
  if (!at) return std::nullopt;
  if (entry.type == kTypeShort) return view.U16(*at + std::uint64_t{index} * 2);
  if (entry.type == kTypeLong || entry.type == kTypeIfd) return view.U32(*at + std::uint64_t{index} * 4);
  return std::nullopt;
}

// Writes values into a copy of the block, in its byte order.
class TiffPatcher {
 public:
  TiffPatcher(std::vector<BYTE>& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  void Put16(std::size_t at, std::uint16_t value) {
    const BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
    Put(at, b, 2);
  }
  void Put32(std::size_t at, std::uint32_t value) {
    const BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                       static_cast<BYTE>(value >> 24)};
    Put(at, b, 4);
  }
  // A one-value SHORT or LONG entry gets value, when it fits the type.
  void PutScalar(const Entry& entry, std::uint32_t value) {
    if (entry.count != 1) return;
    if (entry.type == kTypeShort && value <= 0xFFFF) Put16(entry.at + 8, static_cast<std::uint16_t>(value));
    if (entry.type == kTypeLong) Put32(entry.at + 8, value);
  }

 private:
  // Little-endian bytes, turned round for a big-endian block.
  void Put(std::size_t at, const BYTE* littleEndian, std::size_t count) {
    if (at > bytes_.size() || count > bytes_.size() - at) return;
    for (std::size_t i = 0; i < count; ++i) bytes_[at + i] = littleEndian[bigEndian_ ? count - 1 - i : i];
  }

  std::vector<BYTE>& bytes_;
  bool bigEndian_;
};

struct Range {
  std::uint64_t start;
  std::uint64_t end;
};

// Sorted by start, overlapping and touching ranges joined, empty ones left
// out: one sort, one pass.
std::vector<Range> Merged(std::vector<Range> ranges) {
  std::erase_if(ranges, [](const Range& r) { return r.start >= r.end; });
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  std::vector<Range> merged;
  for (const Range& range : ranges) {
    if (!merged.empty() && range.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, range.end);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

// What of the merged ranges from lies outside the merged ranges keep.
std::vector<Range> Without(const std::vector<Range>& from, const std::vector<Range>& keep) {
  std::vector<Range> left;
  std::size_t k = 0;
  for (Range range : from) {
    while (k < keep.size() && keep[k].end <= range.start) ++k;
    for (std::size_t j = k; j < keep.size() && keep[j].start < range.end; ++j) {
      if (keep[j].start > range.start) left.push_back({range.start, keep[j].start});
      range.start = std::max(range.start, keep[j].end);
    }
    if (range.start < range.end) left.push_back(range);
  }
  return left;
}

// A directory's bytes (count, entries, next link) and its values out of
// line, each clipped to the block.
void AddIfdRanges(const TiffView& view, const Ifd& ifd, std::vector<Range>& ranges) {
  const auto add = [&](std::uint64_t start, std::uint64_t bytes) {
    if (start < view.Size()) ranges.push_back({start, std::min<std::uint64_t>(start + bytes, view.Size())});
  };
  add(ifd.at, ifd.nextLinkAt + 4 - ifd.at);
  for (const Entry& entry : ifd.entries) {
    if (entry.ValueBytes() > kInlineValueBytes) {
      if (const auto at = view.U32(entry.at + 8)) add(*at, entry.ValueBytes());
    }
  }
}

// The directories of the main picture: the first IFD and the EXIF, GPS
// and interoperability IFDs it leads to, each walked once however often
// it is pointed at.
std::vector<Ifd> MainDirectories(const TiffView& view, const Ifd& ifd0) {
  std::vector<Ifd> directories = {ifd0};
  // Reads the directory from's entry tag points at; false when there is
  // none or it was walked before.
  const auto follow = [&](std::size_t from, std::uint16_t tag) {
    const Entry* pointer = FindEntry(directories[from], tag);
    const auto offset = pointer != nullptr ? Element(view, *pointer, 0) : std::nullopt;
    if (!offset) return false;
    for (const Ifd& seen : directories) {
      if (seen.at == *offset) return false;
    }
    auto ifd = ReadIfd(view, *offset);
    if (!ifd) return false;
    directories.push_back(std::move(*ifd));
    return true;
  };
  const bool exif = follow(0, kTagExifIfd);
  const std::size_t exifAt = directories.size() - 1;
  follow(0, kTagGpsIfd);
  if (exif) follow(exifAt, kTagInteropIfd);
  return directories;
}

// Everything the main picture's directories hold or point at: the header,
// the directories, their values (maker notes among them).
std::vector<Range> ReferencedRanges(const TiffView& view, const std::vector<Ifd>& directories) {
  std::vector<Range> ranges = {{0, kHeaderBytes}};
  for (const Ifd& ifd : directories) AddIfdRanges(view, ifd, ranges);
  return Merged(std::move(ranges));
}

// Everything of the thumbnail IFD: its entries, its values out of line and
// the image data it points at, each clipped to the block.
std::vector<Range> ThumbnailRanges(const TiffView& view, const Ifd& ifd) {
  std::vector<Range> ranges;
  AddIfdRanges(view, ifd, ranges);
  const auto add = [&](std::uint64_t start, std::uint64_t bytes) {
    if (start < view.Size()) ranges.push_back({start, std::min<std::uint64_t>(start + bytes, view.Size())});
  };
  const Entry* offset = FindEntry(ifd, kTagThumbnailOffset);
  const Entry* length = FindEntry(ifd, kTagThumbnailLength);
  if (offset != nullptr && length != nullptr) {
    const auto start = Element(view, *offset, 0);
    const auto bytes = Element(view, *length, 0);
    if (start && bytes) add(*start, *bytes);
  }
  const Entry* strips = FindEntry(ifd, kTagStripOffsets);
  const Entry* stripBytes = FindEntry(ifd, kTagStripByteCounts);
  if (strips != nullptr && stripBytes != nullptr) {
    for (std::uint32_t i = 0; i < strips->count; ++i) {
      const auto start = Element(view, *strips, i);
      const auto bytes = Element(view, *stripBytes, i);
      if (!start || !bytes) break;
      add(*start, *bytes);
    }
  }
  return Merged(std::move(ranges));
}

// Zeroes the ranges (sorted, apart), then cuts off the end of the block as
// far as they (and a byte of padding between them) reach it.
void RemoveRanges(std::vector<BYTE>& bytes, const std::vector<Range>& ranges) {
  for (const Range& range : ranges) {
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(range.start),
              bytes.begin() + static_cast<std::ptrdiff_t>(range.end), BYTE{0});
  }
  std::uint64_t end = bytes.size();
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    const bool reachesEnd = range->end >= end || (range->end + 1 == end && bytes[range->end] == 0);
    if (!reachesEnd) break;
    end = std::min(end, range->start);
  }
  bytes.resize(std::max<std::uint64_t>(end, kHeaderBytes));
}

}  // namespace

std::optional<std::uint16_t> ReadOrientation(std::span<const BYTE> block) {
  bool bigEndian = false;
  const auto first = ReadHeader(block, bigEndian);
  if (!first) return std::nullopt;
  const TiffView view(block, bigEndian);
  const auto ifd = ReadIfd(view, *first);
  if (!ifd) return std::nullopt;
  const Entry* entry = FindEntry(*ifd, PropertyTagOrientation);
  if (entry == nullptr || entry->type != kTypeShort || entry->count != 1) return std::nullopt;
  const auto orientation = view.U16(entry->at + 8);
  if (!orientation || *orientation < 1 || *orientation > 8) return std::nullopt;
  return orientation;
}

std::vector<BYTE> UpdatedBlock(std::span<const BYTE> block, const ExifUpdate& update) {
  bool bigEndian = false;
  const auto first = ReadHeader(block, bigEndian);
  if (!first) return {};
  const TiffView view(block, bigEndian);
  const auto ifd0 = ReadIfd(view, *first);
  if (!ifd0) return {};

  std::vector<BYTE> bytes(block.begin(), block.end());
  TiffPatcher patcher(bytes, bigEndian);
  for (const Entry& entry : ifd0->entries) {
    if (entry.tag == PropertyTagOrientation && update.orientation) patcher.PutScalar(entry, *update.orientation);
    if (entry.tag == PropertyTagImageWidth) patcher.PutScalar(entry, update.width);
    if (entry.tag == PropertyTagImageHeight) patcher.PutScalar(entry, update.height);
  }
  if (const Entry* pointer = FindEntry(*ifd0, kTagExifIfd)) {
    const auto offset = Element(view, *pointer, 0);
    if (const auto exifIfd = offset ? ReadIfd(view, *offset) : std::nullopt) {
      for (const Entry& entry : exifIfd->entries) {
        if (entry.tag == PropertyTagExifPixXDim) patcher.PutScalar(entry, update.width);
        if (entry.tag == PropertyTagExifPixYDim) patcher.PutScalar(entry, update.height);
      }
    }
  }

  // The thumbnail is always unlinked; its bytes are cleared only where
  // nothing of the main picture points into them, as a crafted or odd
  // layout may share them (a link back to a main directory, a value both
  // directories use, a maker note around the thumbnail).
  if (ifd0->next != 0) {
    patcher.Put32(ifd0->nextLinkAt, 0);
    const std::vector<Ifd> main = MainDirectories(view, *ifd0);
    const bool isMain = std::any_of(main.begin(), main.end(), [&](const Ifd& ifd) { return ifd.at == ifd0->next; });
    const auto ifd1 = isMain ? std::nullopt : ReadIfd(view, ifd0->next);
    if (ifd1) RemoveRanges(bytes, Without(ThumbnailRanges(view, *ifd1), ReferencedRanges(view, main)));
  }
  return bytes;
}

}  // namespace Gdiplus::codecs::exif
