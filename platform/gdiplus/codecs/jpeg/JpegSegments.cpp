/*
 * Sorts the segments of a JPEG file into read, copied and dropped, and works out which bytes after
 * its end are kept. SegmentRule::RoleOf matches the identifier at the start of a payload and
 * remembers just one thing between calls, the preview flags of the latest FlashPix contents list,
 * so the segments must reach it in file order. TrailerOf works from the whole file instead:
 * FindEnd walks the markers to the end of the image, gathering the multi-picture ranges that are
 * then cut from the trailer. Unreadable input is met by copying the bytes as they are or returning
 * an empty result.
 */
#include "gdiplus/codecs/jpeg/JpegSegments.h"

#include "gdiplus/PropertyItems.h"
#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/jpeg/JpegMarkers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace Gdiplus::codecs {
namespace {

constexpr int kApp0 = 0xE0;
constexpr int kApp1 = 0xE1;
constexpr int kApp2 = 0xE2;
constexpr int kApp13 = 0xED;
constexpr int kApp14 = 0xEE;
constexpr int kApp15 = 0xEF;
constexpr int kComment = 0xFE;

using jpeg_marker::kEndOfImage;
using jpeg_marker::kFirstRestart;
using jpeg_marker::kLastRestart;
using jpeg_marker::kMarker;
using jpeg_marker::kStartOfScan;
using jpeg_marker::kTemporary;

// The explicit lengths keep the closing NUL in each view, so a longer identifier that merely
// begins the same does not match. The Adobe identifier has no NUL, its version follows directly.
constexpr std::string_view kJfifId{"JFIF\0", 5};
constexpr std::string_view kJfxxId{"JFXX\0", 5};
constexpr std::string_view kExifId{"Exif\0", 5};
constexpr std::string_view kXmpId{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kXmpExtensionId{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr std::string_view kIccId{"ICC_PROFILE\0", 12};
constexpr std::string_view kMpfId{"MPF\0", 4};
constexpr std::string_view kFlashPixId{"FPXR\0", 5};
constexpr std::string_view kPhotoshopId{"Photoshop 3.0\0", 14};
constexpr std::string_view kAdobeId{"Adobe", 5};

// The Adobe segment: identifier, version, two flag words, the transform.
constexpr std::size_t kAdobeBytes = 12;
constexpr std::size_t kAdobeTransformAt = 11;

// FlashPix segments: identifier, version, kind; a contents list then its
// entry count, a stream its index into the list, its offset, its data.
constexpr std::size_t kFlashPixKindAt = 6;
constexpr BYTE kFlashPixContents = 1;
constexpr BYTE kFlashPixStream = 2;
constexpr std::size_t kFlashPixStreamHeader = 13;
constexpr std::uint32_t kFlashPixStorage = 0xFFFFFFFF;
constexpr std::size_t kClassIdBytes = 16;
// One camera maker stores its preview under this index with no contents
// list, a JPEG after a header of its own.
constexpr std::uint16_t kUnlistedPreviewIndex = 512;
constexpr std::size_t kUnlistedPreviewAt = 60;
constexpr std::string_view kScreenNail{"\x05Screen Nail", 12};

// The size is compared first, so memcmp never reads past a payload shorter than the identifier.
bool StartsWith(std::span<const BYTE> payload, std::string_view id) {
  return payload.size() >= id.size() && std::memcmp(payload.data(), id.data(), id.size()) == 0;
}

// Which entries of a FlashPix contents list are preview streams; empty
// when the list cannot be read.
std::vector<bool> PreviewEntries(std::span<const BYTE> payload) {
  // Nine bytes come before the first entry: the identifier (5), version (1), kind (1) and entry
  // count (2).
  if (payload.size() < 9) return {};
  const std::size_t count = ReadU16BE(payload.data() + 7);
  std::vector<bool> previews;
  std::size_t at = 9;
  // An entry is a 4-byte size, one byte, the name with its NUL, and 16 more bytes for a storage.
  // Running out of bytes anywhere discards the whole list, so no flag ends up at a wrong index.
  for (std::size_t entry = 0; entry < count; ++entry) {
    if (at + 5 > payload.size()) return {};
    const std::uint32_t size = ReadU32BE(payload.data() + at);
    at += 5;
    // The name: UTF-16LE up to its terminating NUL; only its last part
    // (after the last '/') tells what the stream is.
    std::string last;
    for (;; at += 2) {
      if (at + 2 > payload.size()) return {};
      const unsigned unit = payload[at] | (unsigned{payload[at + 1]} << 8);
      if (unit == 0) break;
      if (unit == '/') {
        last.clear();
      } else {
        last.push_back(static_cast<char>(unit));
      }
    }
    at += 2;
    if (size == kFlashPixStorage) at += kClassIdBytes;
    // A prefix match: compare cuts the range to the length of the name, so a shorter name is
    // unequal and a longer one with this beginning counts as a preview. Storages get a flag too,
    // as stream segments index the list by entry position.
    previews.push_back(last.compare(0, kScreenNail.size(), kScreenNail) == 0);
  }
  return previews;
}

// A contents list replaces the flags in previews, also with none when it cannot be read, and is
// itself copied. A later stream segment looks up its index there.
SegmentRole FlashPixRole(std::span<const BYTE> payload, std::vector<bool>& previews) {
  if (payload.size() <= kFlashPixKindAt) return SegmentRole::Copied;
  const BYTE kind = payload[kFlashPixKindAt];
  if (kind == kFlashPixContents) previews = PreviewEntries(payload);
  if (kind != kFlashPixStream || payload.size() < kFlashPixStreamHeader) return SegmentRole::Copied;
  const std::uint16_t index = ReadU16BE(payload.data() + 7);
  // A listed index is decided by the list alone. With three entries, indexes 0 to 2 end here, and
  // just 3 and above go on to the check for an unlisted preview.
  if (index < previews.size()) return previews[index] ? SegmentRole::Dropped : SegmentRole::Copied;
  // The index alone is not enough: the payload must also hold a start-of-image marker (FF D8) at
  // byte 60.
  const bool unlistedPreview = index == kUnlistedPreviewIndex && payload.size() > kUnlistedPreviewAt + 3 &&
                               payload[kUnlistedPreviewAt] == kMarker && payload[kUnlistedPreviewAt + 1] == 0xD8;
  return unlistedPreview ? SegmentRole::Dropped : SegmentRole::Copied;
}

// Half open: end is the first byte after the range.
struct Range {
  std::size_t start;
  std::size_t end;
};

// The secondary images a multi-picture index points at, as ranges of the
// file; headerAt is where its TIFF header lies in the file.
std::vector<Range> SecondaryImages(FileBytes file, std::size_t headerAt, std::span<const BYTE> header) {
  if (header.size() < 8) return {};
  const bool bigEndian = header[0] == 'M';
  // Offsets come from the file, so both readers check them against the header and give nullopt
  // past its end.
  const auto u16 = [&](std::size_t at) -> std::optional<std::uint32_t> {
    if (at + 2 > header.size()) return std::nullopt;
    return bigEndian ? ReadU16BE(header.data() + at) : ReadU16LE(header.data() + at);
  };
  const auto u32 = [&](std::size_t at) -> std::optional<std::uint32_t> {
    if (at + 4 > header.size()) return std::nullopt;
    return bigEndian ? ReadU32BE(header.data() + at) : ReadU32LE(header.data() + at);
  };
  constexpr std::uint16_t kEntriesTag = 0xB002;
  constexpr std::size_t kEntryBytes = 16;
  const auto ifd = u32(4);
  const auto count = ifd ? u16(*ifd) : std::nullopt;
  if (!count) return {};
  std::vector<Range> images;
  for (std::size_t i = 0; i < *count; ++i) {
    // The directory is a 2-byte count followed by 12-byte entries, so entry 2 starts at *ifd + 26.
    // Its value count lies at +4 and its value offset at +8.
    const std::size_t at = *ifd + 2 + 12 * i;
    if (u16(at) != kEntriesTag) continue;
    const auto bytes = u32(at + 4);
    const auto list = u32(at + 8);
    if (!bytes || !list) return {};
    // The value count is in bytes, 16 for each picture: 48 means three pictures. An entry beyond
    // the header ends the loop, but the ranges found so far are kept.
    for (std::size_t entry = 0; entry + 1 <= *bytes / kEntryBytes; ++entry) {
      const auto size = u32(*list + entry * kEntryBytes + 4);
      const auto offset = u32(*list + entry * kEntryBytes + 8);
      if (!size || !offset) break;
      if (*offset == 0) continue;  // the first image: this file
      // Picture offsets count from the TIFF header, not from the start of the file. With the
      // header at 200 and an offset of 5000 the picture starts at 5200. A start past the file is
      // skipped, and an end past it is cut to the file's size.
      const std::size_t start = headerAt + *offset;
      if (start < file.size()) images.push_back({start, std::min(file.size(), start + std::size_t{*size})});
    }
    break;  // one list of entries
  }
  return images;
}

// Where the first end-of-image marker after the scans lies, and the
// secondary images of the multi-picture index met on the way.
struct FileEnd {
  std::optional<std::size_t> endOfImage;
  std::vector<Range> secondaryImages;
};

FileEnd FindEnd(FileBytes file) {
  FileEnd end;
  // Starts behind the two bytes of the start-of-image marker.
  std::size_t at = 2;
  while (at + 1 < file.size()) {
    if (file[at] != kMarker) {  // stray bytes, or coded data of a scan
      ++at;
      continue;
    }
    const BYTE code = file[at + 1];
    // A marker may be preceded by fill bytes of FF. Moving on by one byte lets the second FF start
    // the marker, as in FF FF D9.
    if (code == kMarker) {
      ++at;
      continue;
    }
    // These carry no length field: FF 00 is a data byte of a scan, and restart markers stand
    // between coded data. Reading a length here would jump to an arbitrary place.
    if (code == 0 || code == kTemporary || (code >= kFirstRestart && code <= kLastRestart)) {
      at += 2;
      continue;
    }
    if (code == kEndOfImage) {
      end.endOfImage = at;
      return end;
    }
    if (at + 4 > file.size()) break;
    // The length is big-endian and counts its own two bytes: 00 10 gives 16, a payload of 14 bytes
    // and a step of 18 from the marker.
    const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
    // Leaving the loop here leaves endOfImage unset, and TrailerOf then returns nothing.
    if (length < 2 || at + 2 + length > file.size()) break;
    const std::span<const BYTE> payload = file.subspan(at + 4, length - 2);
    if (code == kApp2 && StartsWith(payload, kMpfId)) {
      end.secondaryImages = SecondaryImages(file, at + 4 + kMpfId.size(), payload.subspan(kMpfId.size()));
    }
    // Stepping over the payload as a whole keeps the end-of-image marker of an embedded thumbnail
    // from being taken for the file's own.
    at += 2 + length;
  }
  return end;
}

}  // namespace

// An APPn segment that matches no test falls through to Copied, so a new identifier needs a line
// here only if it is to be read or dropped. The Adobe segment takes that path too.
SegmentRole SegmentRule::RoleOf(int code, std::span<const BYTE> payload) {
  // Tables, frame and restart interval: libjpeg reads and writes those.
  if (code == kComment || code < kApp0 || code > kApp15) return SegmentRole::Read;
  if (code == kApp0 && StartsWith(payload, kJfifId)) return SegmentRole::Read;
  if (code == kApp0 && StartsWith(payload, kJfxxId)) return SegmentRole::Dropped;
  if (code == kApp1 &&
      (StartsWith(payload, kExifId) || StartsWith(payload, kXmpId) || StartsWith(payload, kXmpExtensionId))) {
    return SegmentRole::Read;
  }
  if (code == kApp2 && StartsWith(payload, kIccId)) return SegmentRole::Read;
  if (code == kApp2 && StartsWith(payload, kMpfId)) return SegmentRole::Dropped;
  if (code == kApp2 && StartsWith(payload, kFlashPixId)) return FlashPixRole(payload, previewStreams_);
  if (code == kApp13 && StartsWith(payload, kPhotoshopId)) return SegmentRole::Read;
  return SegmentRole::Copied;
}

// The marker code goes first and the payload after it, the layout CopiedSegmentsOf takes apart
// again.
std::vector<BYTE> EncodeCopiedSegment(BYTE code, std::span<const BYTE> payload) {
  std::vector<BYTE> entry;
  entry.reserve(payload.size() + 1);
  entry.push_back(code);
  entry.insert(entry.end(), payload.begin(), payload.end());
  return entry;
}

// The payloads are spans into the decoded entries, not copies, so they must not be used after
// those bytes are gone. Without a readable record the result is empty.
std::vector<CopiedSegment> CopiedSegmentsOf(const PropertyItems& items) {
  std::vector<CopiedSegment> segments;
  for (const std::span<const BYTE> entry :
       RecordOf(items, PropertyTagJpegSegments, DecodeList).value_or(ListEntries{})) {
    if (!entry.empty()) segments.push_back({entry[0], entry.subspan(1)});
  }
  return segments;
}

bool IsAdobeSegment(const CopiedSegment& segment) {
  return segment.code == kApp14 && StartsWith(segment.payload, kAdobeId);
}

// Only the transform byte changes; bytes after the twelfth are kept.
std::vector<BYTE> AdobeSegmentFor(std::span<const BYTE> payload, int sourceComponents, int components) {
  if (payload.size() < kAdobeBytes || sourceComponents != components) return {};
  std::vector<BYTE> segment(payload.begin(), payload.end());
  // libjpeg writes colour as YCbCr (transform 1), gray as it is (0).
  segment[kAdobeTransformAt] = components == 3 ? 1 : 0;
  return segment;
}

std::vector<BYTE> PhotoshopWithoutThumbnail(std::span<const BYTE> resources) {
  constexpr std::string_view kResourceId{"8BIM"};
  constexpr std::uint16_t kOldThumbnail = 0x0409;
  constexpr std::uint16_t kThumbnail = 0x040C;
  std::vector<BYTE> kept;
  kept.reserve(resources.size());
  std::size_t at = 0;
  while (at < resources.size()) {
    // "8BIM", the id, a name as a Pascal string padded to an even length,
    // the data's length and the data padded to an even length.
    const std::span<const BYTE> rest = resources.subspan(at);
    if (rest.size() < 7 || !StartsWith(rest, kResourceId)) break;
    const std::uint16_t id = ReadU16BE(rest.data() + 4);
    // Covers the length byte and the name, rounded up to even: a name of 0 characters takes 2
    // bytes, 3 take 4, and 4 take 6.
    const std::size_t name = (std::size_t{rest[6]} + 2) & ~std::size_t{1};
    if (6 + name + 4 > rest.size()) break;
    const std::size_t data = ReadU32BE(rest.data() + 6 + name);
    const std::size_t padded = data + (data & 1);
    // The check before it guarantees that this subtraction cannot wrap.
    if (padded > rest.size() - 6 - name - 4) break;
    const std::size_t bytes = 6 + name + 4 + padded;
    if (id != kOldThumbnail && id != kThumbnail)
      kept.insert(kept.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(bytes));
    at += bytes;
  }
  // Takes over whatever the loop did not walk through; after a full walk at equals the size and
  // nothing is added.
  kept.insert(kept.end(), resources.begin() + static_cast<std::ptrdiff_t>(at), resources.end());
  return kept;
}

std::vector<BYTE> TrailerOf(FileBytes file, std::size_t maxBytes) {
  const FileEnd end = FindEnd(file);
  if (!end.endOfImage) return {};
  const std::size_t from = *end.endOfImage + 2;
  // The limit applies to all bytes after the marker, before the secondary images are taken out.
  if (file.size() - from > maxBytes) return {};
  std::vector<BYTE> trailer;
  std::vector<Range> cut;
  for (const Range& image : end.secondaryImages) {
    // Images that end before the trailer are ignored, and one that starts before it is cut to the
    // part inside.
    if (image.end > from) cut.push_back({std::max(image.start, from), image.end});
  }
  std::sort(cut.begin(), cut.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  std::size_t at = from;
  for (const Range& range : cut) {
    if (range.start > at)
      trailer.insert(trailer.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(range.start));
    // The max handles overlapping ranges. For a trailer from 1000 to 5000 with cuts 1200 to 3000
    // and 2000 to 3500, bytes 1000 to 1199 and 3500 to 4999 remain.
    at = std::max(at, range.end);
  }
  if (at < file.size()) trailer.insert(trailer.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return trailer;
}

}  // namespace Gdiplus::codecs
