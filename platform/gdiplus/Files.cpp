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

Status DecodeFile(const std::vector<BYTE>& file, std::unique_ptr<GpBitmap>& out) {
  const engine::Codec* codec = engine::FindCodecByContent(file);
  if (codec == nullptr) return UnknownImageFormat;
  std::unique_ptr<GpBitmap> decoded;
  const Status status = codec->decode(file, decoded);
  if (status != Ok) return status;
  if (!decoded) return GenericError;
  out = std::move(decoded);
  return Ok;
}

}  // namespace

GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) {
  if (!engine::IsRunning()) return GdiplusNotInitialized;
  if (filename == nullptr || bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;

  std::vector<BYTE> file;
  engine::FileOrigin origin;
  Status status = engine::ReadWholeFile(PathBytes(filename), file, origin);
  if (status != Ok) return status;
  std::unique_ptr<GpBitmap> decoded;
  if ((status = DecodeFile(file, decoded)) != Ok) return status;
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

  std::vector<BYTE> bytes;
  if ((status = codec->encode(*record->bitmap, bytes)) != Ok) return status;
  const std::string path = PathBytes(filename);
  if (engine::FileOrigin* decodedFrom = engine::FindDecodedFile(path)) return ReplaceReadFile(*decodedFrom, bytes);
  return ReplaceFileContent(path, bytes);
}

}  // namespace Gdiplus::DllExports
