/*
 * Turns a BMP header's density, colour-space fields and embedded RGB profile into property items,
 * which EncodeBmp later reads back to build its own header. ReadBmpMetadata cuts the header out by
 * info.headerSize, so info must come from a successful ReadBmpInfo on the same file. Fields that
 * are absent or unusable set no item and report no error.
 */
#include "gdiplus/codecs/bmp/BmpMetadata.h"

#include "gdiplus/codecs/bmp/BmpLayout.h"
#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/common/MetadataValues.h"

#include <optional>
#include <vector>

namespace Gdiplus::codecs::bmp {

namespace {

// The profile's bytes, embedded or the name of a linked one, where they
// lie inside the file.
std::optional<FileBytes> ProfileBytes(FileBytes file, FileBytes header) {
  // The stored offset counts from the info header, 14 bytes into the file; 64 bits keep 0xFFFFFFFF
  // + 14 from wrapping to 13.
  const std::uint64_t offset = std::uint64_t{kFileHeaderSize} + ReadU32LE(&header[kProfileOffsetAt]);
  const std::uint64_t size = ReadU32LE(&header[kProfileSizeAt]);
  if (offset > file.size() || size > file.size() - offset) return std::nullopt;
  return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

// The item's length tells PlanColourSpace what it holds: 52 bytes from V4, 56 with V5's intent,
// and any further bytes are a linked profile's name.
void ReadColourSpace(FileBytes file, const BmpInfo& info, FileBytes header, PropertyItems& items) {
  if (info.headerSize < kV4HeaderSize) return;
  const FileBytes fields = header.subspan(kColourSpaceAt, kColourSpaceBytes);
  std::vector<BYTE> value(fields.begin(), fields.end());
  if (info.headerSize == kV5HeaderSize) {
    const FileBytes intent = header.subspan(kIntentAt, 4);
    value.insert(value.end(), intent.begin(), intent.end());
    if (ReadU32LE(fields.data()) == kColourSpaceLinked) {
      if (const auto name = ProfileBytes(file, header)) value.insert(value.end(), name->begin(), name->end());
    }
  }
  items.Set(PropertyTagBmpColourSpace, PropertyTagTypeUndefined, value);
}

}  // namespace

void ReadBmpMetadata(FileBytes file, const BmpInfo& info, std::size_t maxMetadataBytes, PropertyItems& items) {
  // ReadBmpInfo checked that the whole header lies inside the file.
  const FileBytes header = file.subspan(kFileHeaderSize, info.headerSize);
  // Headers of 12 and 16 bytes end before the density at 24.
  if (info.headerSize >= kInfoHeaderSize) {
    const auto x = static_cast<std::int32_t>(ReadU32LE(&header[kPixelsPerMetreAt]));
    const auto y = static_cast<std::int32_t>(ReadU32LE(&header[kPixelsPerMetreAt + 4]));
    // A density of 0 (unknown) stays so; a negative one is no density.
    if ((x > 0 && y > 0) || (x == 0 && y == 0)) {
      SetPixelsPerUnit(items, {true, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
    }
  }
  ReadColourSpace(file, info, header, items);
  // The size test comes first because shorter headers may end before byte 56.
  if (info.headerSize != kV5HeaderSize || ReadU32LE(&header[kColourSpaceAt]) != kColourSpaceEmbedded) return;
  const auto profile = ProfileBytes(file, header);
  if (profile && profile->size() <= maxMetadataBytes && ProfileIsFor(*profile, "RGB ")) items.Set(PropertyTagICCProfile, PropertyTagTypeByte, *profile);
}

}  // namespace Gdiplus::codecs::bmp
