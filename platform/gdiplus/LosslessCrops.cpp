/*
 * Links a crop to the decoded bitmap it was cut from, so that a save can reuse the file's coded
 * data. NoteCodedSource runs after a decode and records the file on the image; NoteCropOrigin
 * later searches the engine's images for such a source and ties the crop to it; EncodeCodedCrop
 * uses that tie at save time. Pixel generations recorded at the first two steps show whether
 * either bitmap may have changed since. Each check that fails leads to no tie or to false, not to
 * an error status.
 */
#include "gdiplus/LosslessCrops.h"

#include "gdiplus/CodecTable.h"
#include "gdiplus/Engine.h"
#include "gdiplus/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace Gdiplus::engine {
namespace {

// A still image alone in its record, not locked: one whose pixels can be
// compared and trusted.
bool IsSettledStill(const ImageRecord& record) {
  return record.bitmap != nullptr && record.frames.size() == 1 && !record.bitmap->IsLocked();
}

// Whether the source's pixels from (left, top) are exactly the crop's.
bool HoldsPixelsOf(const GpBitmap& source, const GpBitmap& crop, INT left, INT top) {
  if (source.Format() != crop.Format() || source.Palette() != crop.Palette()) return false;
  // Added in 64 bits, since left or top near the INT maximum would overflow a 32-bit sum.
  if (std::int64_t{left} + crop.Width() > source.Width() || std::int64_t{top} + crop.Height() > source.Height()) {
    return false;
  }
  const std::size_t bytesPerPixel = GetPixelFormatSize(crop.Format()) / 8;
  // Formats of 1 and 4 bits per pixel give 0 here and are refused, as their pixels need not start
  // on a byte. At 24 bits, left 16 starts at byte 48.
  if (bytesPerPixel == 0) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(crop.Width()) * bytesPerPixel;
  const std::size_t firstByte = static_cast<std::size_t>(left) * bytesPerPixel;
  for (INT y = 0; y < crop.Height(); ++y) {
    if (std::memcmp(source.Row(top + y) + firstByte, crop.Row(y), rowBytes) != 0) return false;
  }
  return true;
}

// The file at the source's path, read again: true only while it is the
// very version decoded, before and after the read.
bool ReadSourceAgain(const CodedSource& source, const EngineLimits& limits, FileContent& file) {
  FileOrigin origin;
  if (ReadWholeFile(source.path, limits.maxFileBytes, file, origin) != Ok) return false;
  if (!origin.identity || !(*origin.identity == source.identity)) return false;
  struct stat after {};
  // Looks the name up again in the folder already held, so a file replaced or changed during the
  // read is noticed.
  if (::fstatat(origin.folder.Get(), origin.name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return FileIdentity::Of(after) == source.identity;
}

}  // namespace

void NoteCodedSource(ImageRecord& record, const Codec& codec, const FileOrigin& origin,
                     const std::optional<codecs::CropGrid>& grid) {
  record.codedSource.reset();
  // Refusing grid sides of 0 or less here keeps the remainders in NoteCropOrigin from dividing by
  // zero.
  if (codec.encodeCrop == nullptr || !grid || grid->width <= 0 || grid->height <= 0 || !origin.identity) return;
  if (!IsSettledStill(record)) return;
  auto source = std::make_shared<CodedSource>();
  source->codec = &codec;
  source->path = origin.path;
  source->identity = *origin.identity;
  source->gridWidth = grid->width;
  source->gridHeight = grid->height;
  source->coefficientBytes = grid->coefficientBytes;
  source->generation = record.bitmap->PixelGeneration();
  record.codedSource = std::move(source);
}

void NoteCropOrigin(ImageRecord& crop, const CropOrigin& origin) {
  crop.codedCrop.reset();
  if (!IsSettledStill(crop) || origin.left < 0 || origin.top < 0) return;
  const GpBitmap& pixels = *crop.bitmap;
  VisitImages([&](ImageRecord& candidate) {
    const std::shared_ptr<const CodedSource>& source = candidate.codedSource;
    if (&candidate == &crop || source == nullptr || !IsSettledStill(candidate)) return false;
    if (candidate.bitmap->PixelGeneration() != source->generation) return false;  // changed since decoded
    // On a 16 by 8 grid, origin (32, 24) passes and (32, 20) does not, as 20 % 8 is 4. This cheap
    // test precedes the comparison of all rows.
    if (origin.left % source->gridWidth != 0 || origin.top % source->gridHeight != 0) return false;
    if (!HoldsPixelsOf(*candidate.bitmap, pixels, origin.left, origin.top)) return false;
    // Sharing the source keeps it alive after the decoded image is disposed of.
    crop.codedCrop = CodedCrop{source, origin.left, origin.top, pixels.PixelGeneration()};
    return true;
  });
}

bool EncodeCodedCrop(const ImageRecord& record, const Codec& codec, const EngineLimits& limits,
                     std::vector<BYTE>& out) {
  out.clear();
  if (!record.codedCrop || codec.encodeCrop == nullptr || record.frames.size() != 1) return false;
  const CodedCrop& crop = *record.codedCrop;
  if (crop.source->codec != &codec || record.bitmap->PixelGeneration() != crop.generation) return false;
  // The blocks' memory first, while the block of the deleted source is
  // still kept for it; within libjpeg's bound, else libjpeg's own.
  PixelMemory blocks;
  if (crop.source->coefficientBytes <= static_cast<std::uint64_t>(limits.maxJpegMemoryBytes)) {
    blocks = AllocatePixelMemory(static_cast<std::size_t>(crop.source->coefficientBytes), PixelFill::Overwritten);
  }
  FileContent file;
  if (!ReadSourceAgain(*crop.source, limits, file)) return false;
  // A failed allocation also ends as an empty span and does not stop the save.
  const std::span<BYTE> blockMemory = blocks ? std::span<BYTE>(blocks.get(), blocks.size()) : std::span<BYTE>();
  if (codec.encodeCrop(file.Bytes(), *record.bitmap, crop.left, crop.top, limits, blockMemory, out) == Ok) {
    return true;
  }
  out.clear();
  return false;
}

}  // namespace Gdiplus::engine
