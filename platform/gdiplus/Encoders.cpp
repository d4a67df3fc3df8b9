// The encoder list: one buffer that holds a record for each codec of the
// codec table, followed by the records' strings (UTF-16, NUL-terminated).
// Its size is exact, so a caller sizes the buffer from
// GdipGetImageEncodersSize and passes both figures back unchanged.
#include "gdiplus/CodecTable.h"
#include "gdiplus/Engine.h"
#include "gdiplus/GdiplusFlat.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Gdiplus::DllExports {
namespace {

// Flags of a record: encoder and decoder, of raster images, built in.
constexpr DWORD kCodecFlags = 0x0001 | 0x0002 | 0x0004 | 0x00010000;

// The texts of a codec's record, made from its format's row.
struct RecordTexts {
  std::u16string codecName;          // "Built-in JPEG Codec"
  std::u16string formatDescription;  // "JPEG"
  std::u16string filenameExtension;  // "*.JPG;*.JPEG;*.JPE;*.JFIF"
  std::u16string mimeType;           // "image/jpeg"
};

// The table's texts are ASCII.
std::u16string Widened(std::string_view text, bool upperCase = false) {
  std::u16string wide;
  for (const char unit : text) {
    wide += static_cast<char16_t>(upperCase && unit >= 'a' && unit <= 'z' ? unit - 'a' + 'A' : unit);
  }
  return wide;
}

// "jpg jpeg" as the patterns "*.JPG;*.JPEG".
std::u16string ExtensionPatterns(std::string_view extensions) {
  std::u16string patterns;
  for (std::size_t start = 0; start < extensions.size();) {
    const std::size_t end = std::min(extensions.find(' ', start), extensions.size());
    if (!patterns.empty()) patterns += u';';
    patterns += u"*.";
    patterns += Widened(extensions.substr(start, end - start), true);
    start = end + 1;
  }
  return patterns;
}

RecordTexts TextsOf(const engine::Codec& codec) {
  const image_formats::ImageFormat& format = codec.format;
  return {u"Built-in " + Widened(format.name) + u" Codec", Widened(format.name), ExtensionPatterns(format.extensions),
          Widened(format.mimeType)};
}

std::size_t TextBytes(std::u16string_view text) { return (text.size() + 1) * sizeof(WCHAR); }

std::size_t StringBytes(const engine::Codec& codec) {
  const RecordTexts texts = TextsOf(codec);
  return TextBytes(texts.codecName) + TextBytes(texts.formatDescription) + TextBytes(texts.filenameExtension) +
         TextBytes(texts.mimeType);
}

std::size_t EncoderListBytes() {
  std::size_t bytes = 0;
  for (const engine::Codec& codec : engine::CodecTable()) bytes += sizeof(ImageCodecInfo) + StringBytes(codec);
  return bytes;
}

// Copies text and its NUL to next, moves next past them, and returns where
// the copy begins.
const WCHAR* PlaceText(std::u16string_view text, WCHAR*& next) {
  WCHAR* start = next;
  std::memcpy(start, text.data(), text.size() * sizeof(WCHAR));
  start[text.size()] = u'\0';
  next += text.size() + 1;
  return start;
}

}  // namespace

GpStatus GdipGetImageEncodersSize(UINT* numEncoders, UINT* size) {
  if (!engine::IsRunning()) return GdiplusNotInitialized;
  if (numEncoders == nullptr || size == nullptr) return InvalidParameter;
  *numEncoders = static_cast<UINT>(engine::CodecTable().size());
  *size = static_cast<UINT>(EncoderListBytes());
  return Ok;
}

GpStatus GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
  if (!engine::IsRunning()) return GdiplusNotInitialized;
  if (encoders == nullptr) return InvalidParameter;
  const std::span<const engine::Codec> codecs = engine::CodecTable();
  if (numEncoders != codecs.size() || size != EncoderListBytes()) return InvalidParameter;

  WCHAR* text = reinterpret_cast<WCHAR*>(encoders + codecs.size());
  for (std::size_t i = 0; i < codecs.size(); ++i) {
    const engine::Codec& codec = codecs[i];
    const RecordTexts texts = TextsOf(codec);
    ImageCodecInfo info{};
    info.Clsid = codec.clsid;
    info.FormatID = codec.formatId;
    info.CodecName = PlaceText(texts.codecName, text);
    info.DllName = nullptr;  // built into the engine, not a library of its own
    info.FormatDescription = PlaceText(texts.formatDescription, text);
    info.FilenameExtension = PlaceText(texts.filenameExtension, text);
    info.MimeType = PlaceText(texts.mimeType, text);
    info.Flags = kCodecFlags;
    info.Version = 1;
    // Formats are told by the codecs' own signature tests, so the records
    // carry no signature patterns.
    info.SigCount = 0;
    info.SigSize = 0;
    info.SigPattern = nullptr;
    info.SigMask = nullptr;
    encoders[i] = info;
  }
  return Ok;
}

}  // namespace Gdiplus::DllExports
