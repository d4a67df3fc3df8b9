// Saving: the holder's bitmap, or all the frames of an animation
// (ImageFrames.cpp), written with the first installed encoder that lists
// the path's extension.
#include "Draw/Image.h"
#include "Draw/ImageCodes.h"
#include "Draw/ScratchBuffer.h"
#include "posix/AsciiCase.h"
#include "win32/Shlwapi.h"

#include <cstdint>
#include <string>

namespace Draw_ns {

using namespace image_codes;

namespace {

// The encoder list usually fits on the stack.
constexpr std::size_t kStackListBytes = 1024;

// Does one of the ';'-separated patterns (such as "*.JPG;*.JPEG") have
// extension as its own? Empty patterns are skipped.
bool PatternsList(const WCHAR* patterns, std::u16string_view extension) {
  std::u16string pattern;
  const WCHAR* cursor = patterns;
  while (*cursor != u'\0') {
    const WCHAR* end = cursor;
    while (*end != u'\0' && *end != u';') ++end;
    if (end != cursor) {
      pattern.assign(cursor, end);
      if (posix::EqualIgnoringAsciiCase(PathFindExtensionW(pattern.c_str()), extension)) return true;
    }
    cursor = *end == u';' ? end + 1 : end;
  }
  return false;
}

}  // namespace

CLSID Image_cl::FindEncoderClsid(const WCHAR* extension, const Gdiplus::ImageCodecInfo* encoders, UINT count) {
  if (extension == nullptr || encoders == nullptr) return CLSID{};
  for (UINT index = 0; index < count; ++index) {
    const WCHAR* patterns = encoders[index].FilenameExtension;
    if (patterns != nullptr && PatternsList(patterns, extension)) return encoders[index].Clsid;
  }
  return CLSID{};
}

void Image_cl::Save(const Base_ns::String_cl& path, const BitmapHolder_cl& holder) {
  Gdiplus::Bitmap& bitmap = *holder.GetBitmap();

  UINT encoderCount = 0;
  UINT listBytes = 0;
  if (Gdiplus::GetImageEncodersSize(&encoderCount, &listBytes) != Gdiplus::Ok) {
    throw MakeSysError(kGdiplusCallFailed, __LINE__, {});
  }
  // A list too short for its own records is a failed call, not something to read.
  if (std::uint64_t{listBytes} < std::uint64_t{encoderCount} * sizeof(Gdiplus::ImageCodecInfo)) {
    throw MakeSysError(kGdiplusCallFailed, __LINE__, {});
  }
  ScratchBuffer<kStackListBytes> list;
  if (!list.Allocate(listBytes)) throw MakeSysError(kGdiplusCallFailed, __LINE__, {});
  auto* encoders = static_cast<Gdiplus::ImageCodecInfo*>(list.Data());
  if (Gdiplus::GetImageEncoders(encoderCount, listBytes, encoders) != Gdiplus::Ok) {
    throw MakeSysError(kGdiplusCallFailed, __LINE__, {});
  }

  const CLSID encoder = FindEncoderClsid(PathFindExtensionW(path.GetString()), encoders, encoderCount);
  if (encoder == CLSID{}) throw MakeSysError(kNoEncoderForExtension, __LINE__, path);

  if (!holder.GetLaterFrames().empty()) {
    SaveFrames(path, encoder, holder);
    return;
  }
  std::u16string reason;
  if (bitmap.Save(path.GetString(), &encoder, nullptr, reason) != Gdiplus::Ok) {
    throw MakeUserError(kSaveFailed, __LINE__, path, Base_ns::String_cl(reason));
  }
}

}  // namespace Draw_ns
