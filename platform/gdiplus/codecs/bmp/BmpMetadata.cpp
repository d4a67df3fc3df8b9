#include "gdiplus/codecs/bmp/BmpMetadata.h"

#include "gdiplus/codecs/bmp/BmpLayout.h"
#include "gdiplus/codecs/common/ByteOrder.h"
#include "gdiplus/codecs/common/MetadataValues.h"

namespace Gdiplus::codecs::bmp {

void ReadBmpMetadata(FileBytes file, const BmpInfo& info, std::size_t maxMetadataBytes, PropertyItems& items) {
  // ReadBmpInfo checked that the whole header lies inside the file.
  const FileBytes header = file.subspan(kFileHeaderSize, info.headerSize);
  if (info.headerSize >= kInfoHeaderSize) {
    const auto x = static_cast<std::int32_t>(ReadU32LE(&header[kPixelsPerMetreAt]));
    const auto y = static_cast<std::int32_t>(ReadU32LE(&header[kPixelsPerMetreAt + 4]));
    if (x > 0 && y > 0) SetPixelsPerUnit(items, {true, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
  }
  if (info.headerSize != kV5HeaderSize || ReadU32LE(&header[kColourSpaceAt]) != kColourSpaceEmbedded) return;
  const std::uint64_t offset = std::uint64_t{kFileHeaderSize} + ReadU32LE(&header[kProfileOffsetAt]);
  const std::uint64_t size = ReadU32LE(&header[kProfileSizeAt]);
  if (offset > file.size() || size > file.size() - offset || size > maxMetadataBytes) return;
  const FileBytes profile = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
  if (ProfileIsFor(profile, "RGB ")) items.Set(PropertyTagICCProfile, PropertyTagTypeByte, profile);
}

}  // namespace Gdiplus::codecs::bmp
