// Decoding a bitmap from a file and saving one to a file. The decoder is
// chosen by the file's content, never by its name; the encoder by its
// class id. A save replaces the file only once the encoded bytes are
// complete, never damages the original on failure, and over a file that
// was decoded writes only while it is still that same, unchanged file.
#include "gdiplus/CodecTable.h"
#include "gdiplus/Engine.h"
#include "gdiplus/FileRead.h"
#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/SafeFile.h"
#include "win32/PathText.h"

#include <string>
#include <vector>

namespace Gdiplus::DllExports {
namespace {

std::string PathBytes(const WCHAR* filename) { return win32_port::WideToPathBytes(std::u16string_view(filename)); }

// The decoder may give the file's memory back before it writes the pixels.
codecs::Refusal DecodeFile(engine::FileContent& file, std::unique_ptr<GpBitmap>& out) {
  const engine::Codec* codec = engine::FindCodecByContent(file.Bytes());
  if (codec == nullptr) return codecs::Refusal::UnknownFormat;
  codecs::FileInput input(file.Bytes(), [&file] { file.memory.GiveBack(); });
  return codec->decode(input, out);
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

}  // namespace

GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) {
  engine::RecordRefusal(codecs::Refusal::None);
  if (!engine::IsRunning()) return GdiplusNotInitialized;
  if (filename == nullptr || bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;

  engine::FileContent file;
  engine::FileOrigin origin;
  if (const Status status = engine::ReadWholeFile(PathBytes(filename), file, origin); status != Ok) {
    engine::RecordRefusal(RefusalOfRead(status));
    return status;
  }
  std::unique_ptr<GpBitmap> decoded;
  if (const codecs::Refusal refusal = DecodeFile(file, decoded); refusal != codecs::Refusal::None) {
    engine::RecordRefusal(refusal);
    return codecs::StatusOf(refusal);
  }
  if (!decoded) return GenericError;
  // A file of 16-bit samples decodes whole, and the reason the tool will
  // refuse it is kept all the same.
  engine::RecordRefusal(codecs::SampleRefusalOf(decoded->Format()));
  *bitmap = engine::Adopt(std::move(decoded));
  engine::RememberDecodedFile(std::move(origin));
  return Ok;
}

GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams) {
  engine::ImageRecord* record = nullptr;
  Status status = engine::Lookup(image, record);
  if (status != Ok) return status;
  if (filename == nullptr || clsidEncoder == nullptr) return InvalidParameter;
  if (filename[0] == u'\0') return InvalidParameter;
  // Every encoder works with its own defaults; parameters are not offered.
  if (encoderParams != nullptr && encoderParams->Count != 0) return NotImplemented;
  const engine::Codec* codec = engine::FindCodecByClsid(*clsidEncoder);
  if (codec == nullptr) return InvalidParameter;
  if (record->bitmap->IsLocked()) return WrongState;

  // The encoder's buffers take the place of a block kept from a bitmap
  // deleted before the save, rather than sitting beside it.
  ReleaseKeptPixelMemory();
  std::vector<BYTE> bytes;
  if ((status = codec->encode(*record->bitmap, bytes)) != Ok) return status;
  const std::string path = PathBytes(filename);
  if (engine::FileOrigin* decodedFrom = engine::FindDecodedFile(path)) return ReplaceReadFile(*decodedFrom, bytes);
  return ReplaceFileContent(path, bytes);
}

}  // namespace Gdiplus::DllExports
