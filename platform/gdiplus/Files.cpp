// Decoding a bitmap from a file and saving one to a file. The decoder is
// chosen by the file's content, never by its name; the encoder by its
// class id. A save replaces the file only once the encoded bytes are
// complete, never damages the original on failure, and over a file that
// was decoded writes only while it is still that same, unchanged file.
// A file of several frames decodes to one image of them all; a save of
// several frames starts here (MultiFrameSave.cpp goes on with it).
#include "gdiplus/CodecTable.h"
#include "gdiplus/Engine.h"
#include "gdiplus/FileRead.h"
#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/SafeFile.h"
#include "gdiplus/codecs/common/Refusal.h"
#include "posix/PathText.h"

#include <string>
#include <vector>

namespace Gdiplus::DllExports {
namespace {

std::string PathBytes(const WCHAR* filename) { return posix::WideToPathBytes(std::u16string_view(filename)); }

// Every frame of the file; timeFrames tells whether its format keeps
// frames in time. A decoder of one picture may give the file's memory back
// before it writes the pixels.
codecs::Refusal DecodeFile(engine::FileContent& file, const EngineLimits& limits, codecs::DecodedFrames& out,
                           bool& timeFrames) {
  const engine::Codec* codec = engine::FindCodecByContent(file.Bytes());
  if (codec == nullptr) return codecs::Refusal::UnknownFormat;
  timeFrames = codec->decodeFrames != nullptr;
  if (timeFrames) return codec->decodeFrames(file.Bytes(), limits, out);
  codecs::FileInput input(file.Bytes(), [&file] {
    file.memory.GiveBack();
    file.size = 0;
  });
  std::unique_ptr<GpBitmap> decoded;
  const codecs::Refusal refusal = codec->decode(input, limits, decoded);
  if (refusal == codecs::Refusal::None && decoded) out.push_back(std::move(decoded));
  return refusal;
}

// Why a file that is there could not be read; None when nothing is at the path.
codecs::Refusal RefusalOfRead(Status status) {
  switch (status) {
    case FileNotFound:
      return codecs::Refusal::None;
    case OutOfMemory:
      return codecs::Refusal::FileTooLarge;
    default:
      return codecs::Refusal::UnreadableFile;
  }
}

// The refusal's short text, as a call's reason.
std::u16string ReasonOf(codecs::Refusal refusal) { return posix::PathBytesToWide(codecs::RefusalText(refusal)); }

}  // namespace

GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) {
  std::u16string reason;
  return GdipCreateBitmapFromFileWithReason(filename, bitmap, &reason);
}

GpStatus GdipCreateBitmapFromFileWithReason(const WCHAR* filename, GpBitmap** bitmap, std::u16string* reason) {
  if (reason == nullptr) return InvalidParameter;
  reason->clear();
  if (!engine::IsRunning()) return GdiplusNotInitialized;
  if (filename == nullptr || bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;

  const EngineLimits limits = engine::Limits();
  engine::FileContent file;
  engine::FileOrigin origin;
  if (const Status status = engine::ReadWholeFile(PathBytes(filename), limits.maxFileBytes, file, origin);
      status != Ok) {
    *reason = ReasonOf(RefusalOfRead(status));
    return status;
  }
  // A file that can give crops from its coded data: its grid, read before
  // the decoder may give the bytes back.
  const engine::Codec* codec = engine::FindCodecByContent(file.Bytes());
  std::optional<codecs::CropGrid> grid;
  if (codec != nullptr && codec->cropGrid != nullptr) grid = codec->cropGrid(file.Bytes());
  codecs::DecodedFrames decoded;
  bool timeFrames = false;
  if (const codecs::Refusal refusal = DecodeFile(file, limits, decoded, timeFrames); refusal != codecs::Refusal::None) {
    *reason = ReasonOf(refusal);
    return codecs::StatusOf(refusal);
  }
  if (decoded.empty()) return GenericError;
  // A file decoded into a format the tool does not take decodes whole, and
  // the reason its caller refuses it comes all the same.
  *reason = ReasonOf(codecs::SampleRefusalOf(decoded.front()->Format()));
  *bitmap = engine::AdoptFrames(std::move(decoded), timeFrames);
  if (engine::ImageRecord* record = nullptr; codec != nullptr && engine::Lookup(*bitmap, record) == Ok) {
    engine::NoteCodedSource(*record, *codec, origin, grid);
  }
  engine::RememberDecodedFile(std::move(origin));
  return Ok;
}

GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams) {
  std::u16string reason;
  return GdipSaveImageToFileWithReason(image, filename, clsidEncoder, encoderParams, &reason);
}

GpStatus GdipSaveImageToFileWithReason(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                                       const EncoderParameters* encoderParams, std::u16string* reason) {
  if (reason == nullptr) return InvalidParameter;
  reason->clear();
  auto [status, record] = engine::FindImage(image, filename, clsidEncoder);
  if (status != Ok) return status;
  if (filename[0] == u'\0') return InvalidParameter;
  // Every encoder works with its own defaults; the one parameter taken is
  // the flag that starts a save of several frames.
  std::optional<ULONG> saveFlag;
  if ((status = engine::ReadSaveFlag(encoderParams, saveFlag)) != Ok) return status;
  if (saveFlag && *saveFlag != EncoderValueMultiFrame) return InvalidParameter;
  const engine::Codec* codec = engine::FindCodecByClsid(*clsidEncoder);
  if (codec == nullptr) return InvalidParameter;
  if (record->bitmap->IsLocked()) return WrongState;

  // An untouched crop of a decoded file goes from the file's coded data
  // where its codec can write it so (its blocks in the block kept from the
  // source, deleted before the save); any other bitmap is coded.
  std::vector<BYTE> bytes;
  const bool fromFile = !saveFlag && engine::EncodeCodedCrop(*record, *codec, engine::Limits(), bytes);
  // The encoder's buffers take the place of a block kept from a bitmap
  // deleted before the save, rather than sitting beside it.
  ReleaseKeptPixelMemory();
  if (saveFlag) return engine::StartMultiFrameSave(*record, *codec, PathBytes(filename));
  if (!fromFile && (status = codec->encode(*record->bitmap, bytes)) != Ok) return status;
  const SaveResult written = engine::WriteEncodedFile(PathBytes(filename), bytes);
  *reason = posix::PathBytesToWide(written.reason);
  return written.status;
}

}  // namespace Gdiplus::DllExports

namespace Gdiplus::engine {

SaveResult WriteEncodedFile(const std::string& path, const std::vector<BYTE>& bytes) {
  if (FileOrigin* decodedFrom = FindDecodedFile(path)) return ReplaceReadFile(*decodedFrom, bytes);
  return ReplaceFileContent(path, bytes);
}

}  // namespace Gdiplus::engine
