// Saves of several frames. The first frame's save starts one on its image,
// each GdipSaveAddImage encodes one more frame into it, and the flush
// writes the whole file as a save of one frame writes its file. Until the
// flush nothing is written; an image disposed of before it, or a frame
// that fails, leaves whatever was at the path as it was.
#include "gdiplus/CodecTable.h"
#include "gdiplus/Engine.h"
#include "gdiplus/GdiplusFlat.h"
#include "posix/PathText.h"

#include <cstddef>
#include <cstring>

namespace Gdiplus {

Status engine::ReadSaveFlag(const EncoderParameters* parameters, std::optional<ULONG>& flag) {
  flag.reset();
  if (parameters == nullptr) return Ok;
  // The parameters run on past the record's one declared element: read
  // each by its byte offset.
  const BYTE* first = reinterpret_cast<const BYTE*>(parameters) + offsetof(EncoderParameters, Parameter);
  for (UINT i = 0; i < parameters->Count; ++i) {
    EncoderParameter parameter;
    std::memcpy(&parameter, first + i * sizeof(EncoderParameter), sizeof parameter);
    if (!(parameter.Guid == EncoderSaveFlag)) return NotImplemented;
    if (parameter.Type != EncoderParameterValueTypeLong || parameter.NumberOfValues != 1 ||
        parameter.Value == nullptr) {
      return InvalidParameter;
    }
    flag = *static_cast<const ULONG*>(parameter.Value);
  }
  return Ok;
}

Status engine::StartMultiFrameSave(ImageRecord& record, const Codec& codec, std::string path) {
  record.pendingSave.reset();
  if (codec.startFrames == nullptr) return NotImplemented;
  std::unique_ptr<codecs::FrameWriter> writer;
  if (const Status status = codec.startFrames(*record.bitmap, writer); status != Ok) return status;
  record.pendingSave.reset(new PendingSave{std::move(path), std::move(writer)});
  return Ok;
}

namespace DllExports {

GpStatus GdipSaveAddImage(GpImage* image, GpImage* newImage, const EncoderParameters* encoderParams) {
  auto [status, record] = engine::FindImage(image);
  if (status != Ok) return status;
  const auto [addedStatus, added] = engine::FindImage(newImage);
  if (addedStatus != Ok) return addedStatus;
  std::optional<ULONG> saveFlag;
  if ((status = engine::ReadSaveFlag(encoderParams, saveFlag)) != Ok) return status;
  if (saveFlag != EncoderValueFrameDimensionTime) return InvalidParameter;
  if (!record->pendingSave) return WrongState;
  // A frame refused ends the save: the file is not written without it.
  status = added->bitmap->IsLocked() ? WrongState : record->pendingSave->writer->Add(*added->bitmap);
  if (status != Ok) record->pendingSave.reset();
  return status;
}

GpStatus GdipSaveAdd(GpImage* image, const EncoderParameters* encoderParams) {
  std::u16string reason;
  return GdipSaveAddWithReason(image, encoderParams, &reason);
}

GpStatus GdipSaveAddWithReason(GpImage* image, const EncoderParameters* encoderParams, std::u16string* reason) {
  if (reason == nullptr) return InvalidParameter;
  reason->clear();
  auto [status, record] = engine::FindImage(image);
  if (status != Ok) return status;
  std::optional<ULONG> saveFlag;
  if ((status = engine::ReadSaveFlag(encoderParams, saveFlag)) != Ok) return status;
  // Adding a frame of the image itself is not offered: each frame to add
  // comes as an image of its own.
  if (saveFlag != EncoderValueFlush) return saveFlag ? NotImplemented : InvalidParameter;
  if (!record->pendingSave) return WrongState;
  const std::unique_ptr<engine::PendingSave> save = std::move(record->pendingSave);
  std::vector<BYTE> bytes;
  if ((status = save->writer->Finish(bytes)) != Ok) return status;
  const SaveResult written = engine::WriteEncodedFile(save->path, bytes);
  *reason = posix::PathBytesToWide(written.reason);
  return written.status;
}

}  // namespace DllExports
}  // namespace Gdiplus
