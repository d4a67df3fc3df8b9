// Loading an image file into a holder, in one of the three formats that the
// other operations accept.
#include "Draw/Frames.h"
#include "Draw/Image.h"
#include "Draw/ImageCodes.h"
#include "win32/Kernel32.h"

#include <memory>
#include <string>

namespace Draw_ns {

using namespace image_codes;

namespace {

// Nothing there, or a folder: the user named no image file at all.
bool NamesNoFile(const Base_ns::String_cl& path) {
  const DWORD attributes = GetFileAttributesW(path.GetString());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void Image_cl::GetFileFootprint(const Base_ns::String_cl& path, std::uint64_t& fileBytes, std::uint64_t& bitmapBytes) {
  fileBytes = 0;
  bitmapBytes = 0;
  if (Gdiplus::GetImageFileFootprint(path.GetString(), &fileBytes, &bitmapBytes) != Gdiplus::Ok) {
    fileBytes = 0;
    bitmapBytes = 0;
  }
}

void Image_cl::Load(BitmapHolder_cl& holder, const Base_ns::String_cl& path) {
  holder.DeleteBitmap();

  // Why the engine refused the file; for a file it decoded into a format
  // not taken here, why that format is not taken.
  std::u16string refusal;
  std::unique_ptr<Gdiplus::Bitmap> decoded(new Gdiplus::Bitmap(path.GetString(), refusal));
  const Base_ns::String_cl reason(refusal);
  if (decoded->GetLastStatus() != Gdiplus::Ok) {
    decoded.reset();
    if (NamesNoFile(path)) throw MakeUserError(kNoImageFile, __LINE__, path, reason);
    throw MakeUserError(kUnexpectedFileFormat, __LINE__, path, reason);
  }
  holder.Reset(std::move(decoded));

  switch (holder.GetBitmap()->GetPixelFormat()) {
    case Gdiplus::PixelFormat4bppIndexed:
      To8bppIndexed(holder);
      break;
    case Gdiplus::PixelFormat8bppIndexed:
    case Gdiplus::PixelFormat32bppARGB:
    case Gdiplus::PixelFormat64bppARGB:
      break;
    case Gdiplus::PixelFormat24bppRGB:
    case Gdiplus::PixelFormat32bppRGB:
      To32bppArgb(holder);
      break;
    case Gdiplus::PixelFormat48bppRGB:
      To64bppArgb(holder);
      break;
    default:
      // The decoded bitmap stays in the holder; its owner deletes it.
      throw MakeUserError(kUnexpectedFileFormat, __LINE__, path, reason);
  }
}

ImageSize_cl Image_cl::GetSize(const BitmapHolder_cl& holder) {
  Gdiplus::Bitmap* bitmap = holder.GetBitmap();
  const UINT height = bitmap->GetHeight();
  const UINT width = bitmap->GetWidth();
  return ImageSize_cl{static_cast<int>(width), static_cast<int>(height)};
}

ImageSize_cl Image_cl::GetPictureSize(const BitmapHolder_cl& holder) {
  if (const auto placement = PlacementOf(*holder.GetBitmap())) {
    return ImageSize_cl{placement->screenWidth, placement->screenHeight};
  }
  return GetSize(holder);
}

}  // namespace Draw_ns
