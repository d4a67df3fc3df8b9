/*
 * Carries a GIF's comments, application extensions and loop count between the file and a bitmap's
 * property items. On decoding, ReadGifMetadata follows the byte ranges recorded in the layout and
 * stores what fits a byte budget as records. On encoding, HasGifExtensions helps choose the GIF
 * version before the header is written, then PutGifExtensions turns the records back into blocks
 * through giflib, once before the frames and once after them.
 */
#include "gdiplus/codecs/gif/GifMetadata.h"

#include "gdiplus/codecs/common/ByteReader.h"
#include "gdiplus/codecs/common/MetadataBudget.h"

#include <algorithm>

namespace Gdiplus::codecs::gif {
namespace {

// A sub-block's size is stored in one byte, so it holds at most 255 bytes of data.
constexpr std::size_t kMaxSubBlock = 255;

// The sub-blocks of a chain, one at a time, up to its terminator or to the
// first that runs past the end.
class SubBlockReader {
 public:
  explicit SubBlockReader(FileBytes chain) : reader_(chain) {}

  // False means the chain has ended, whether at the zero size byte, at a missing one or at a block
  // cut short; block is then left as it was. The bytes 2, 'h', 'i', 0 give one block of two bytes,
  // then false.
  bool Next(FileBytes& block) {
    const auto size = reader_.U8();
    const auto data = size && *size != 0 ? reader_.Take(*size) : std::nullopt;
    if (!data) return false;
    block = *data;
    return true;
  }

 private:
  ByteReader reader_;
};

bool PutComment(GifFileType* file, FileBytes text) {
  if (EGifPutExtensionLeader(file, COMMENT_EXT_FUNC_CODE) != GIF_OK) return false;
  // A text of 600 bytes goes out as sub-blocks of 255, 255 and 90.
  while (!text.empty()) {
    const FileBytes part = text.first(std::min(text.size(), kMaxSubBlock));
    if (EGifPutExtensionBlock(file, static_cast<int>(part.size()), part.data()) != GIF_OK) return false;
    text = text.subspan(part.size());
  }
  return EGifPutExtensionTrailer(file) == GIF_OK;
}

// The looping extension that browsers read: NETSCAPE2.0, sub-block 1.
bool PutLoopCount(GifFileType* file, std::uint16_t loopCount) {
  static constexpr BYTE kIdentifier[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The count is stored low byte first: 300 (0x012C) gives 1, 0x2C, 0x01.
  const BYTE loop[] = {1, static_cast<BYTE>(loopCount & 0xFF), static_cast<BYTE>(loopCount >> 8)};
  return EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(file, sizeof kIdentifier, kIdentifier) == GIF_OK &&
         EGifPutExtensionBlock(file, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(file) == GIF_OK;
}

// The chain still has its size bytes, so it is split again here and each block is handed to giflib
// without them, keeping the stored block boundaries.
bool PutApplication(GifFileType* file, FileBytes chain) {
  if (EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) != GIF_OK) return false;
  SubBlockReader blocks(chain);
  for (FileBytes block; blocks.Next(block);) {
    if (EGifPutExtensionBlock(file, static_cast<int>(block.size()), block.data()) != GIF_OK) return false;
  }
  return EGifPutExtensionTrailer(file) == GIF_OK;
}

}  // namespace

// Both kinds of extension draw on one budget in file order; one that is refused is skipped and the
// loop goes on. The loop count is not charged.
void ReadGifMetadata(FileBytes file, const GifLayout& layout, std::size_t maxMetadataBytes, PropertyItems& items) {
  MetadataBudget budget(maxMetadataBytes);
  std::vector<std::vector<BYTE>> texts;
  std::vector<GifApplicationExtension> applications;
  for (const KeptExtension& extension : layout.extensions) {
    const FileBytes chain = file.subspan(extension.offset, extension.size);  // the layout placed it inside the file
    if (extension.label == kCommentLabel) {
      // The text's length first: a comment that does not fit is never copied.
      std::size_t length = 0;
      SubBlockReader measure(chain);
      for (FileBytes block; measure.Next(block);) length += block.size();
      // The length is tested first, so an empty comment uses up no budget.
      if (length == 0 || !budget.Take(length + MetadataBudget::kEntryBytes)) continue;
      std::vector<BYTE> text;
      text.reserve(length);
      SubBlockReader blocks(chain);
      for (FileBytes block; blocks.Next(block);) text.insert(text.end(), block.begin(), block.end());
      texts.push_back(std::move(text));
    } else if (budget.Take(chain.size() + MetadataBudget::kEntryBytes)) {
      applications.push_back(GifApplicationExtension{extension.afterImage, chain});
    }
  }
  if (!texts.empty()) {
    // These spans point into texts, which must stay unchanged until EncodeList has run.
    const std::vector<std::span<const BYTE>> comments(texts.begin(), texts.end());
    SetRecord(items, PropertyTagComments, EncodeList(comments));
  }
  if (!applications.empty()) {
    SetRecord(items, PropertyTagGifApplicationExtensions, EncodeGifApplicationExtensions(applications));
  }
  if (layout.loopCount) SetRecord(items, PropertyTagLoopCount, EncodeLoopCount(*layout.loopCount));
}

// A loop count of 0 still counts as present, since only the record's existence is tested.
bool HasGifExtensions(const PropertyItems& items) {
  const auto comments = RecordOf(items, PropertyTagComments, DecodeList);
  const auto applications = RecordOf(items, PropertyTagGifApplicationExtensions, DecodeList);
  return RecordOf(items, PropertyTagLoopCount, DecodeLoopCount).has_value() || (comments && !comments->empty()) ||
         (applications && !applications->empty());
}

// With afterImage false this writes the loop count, the applications not marked afterImage, then
// the comments; with true, only the marked applications. Comments therefore always land before the
// frames, wherever the source file had them.
bool PutGifExtensions(GifFileType* file, const PropertyItems& items, bool afterImage) {
  const auto loopCount = RecordOf(items, PropertyTagLoopCount, DecodeLoopCount);
  if (!afterImage && loopCount && !PutLoopCount(file, *loopCount)) return false;
  const auto applications = RecordOf(items, PropertyTagGifApplicationExtensions, DecodeGifApplicationExtensions);
  for (const GifApplicationExtension& application : applications.value_or(std::vector<GifApplicationExtension>{})) {
    if (application.afterImage != afterImage) continue;
    if (!PutApplication(file, application.subBlocks)) return false;
  }
  if (afterImage) return true;
  for (const FileBytes comment : RecordOf(items, PropertyTagComments, DecodeList).value_or(ListEntries{})) {
    if (!comment.empty() && !PutComment(file, comment)) return false;
  }
  return true;
}

}  // namespace Gdiplus::codecs::gif
