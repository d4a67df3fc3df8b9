// Image: the Draw module's images on top of GDI+.
//
// GdiplusRef_cl keeps GDI+ started while any reference lives,
// BitmapHolder_cl owns at most one GDI+ bitmap, and Image_cl's static
// operations load, crop and save the bitmaps of holders. Every failure is
// raised as a Base_ns::Error_cl built from Image_cl's two code tables.
#pragma once

#include "Base/Error.h"
#include "Base/String.h"
#include "gdiplus/Gdiplus.h"
#include "win32/WinTypes.h"

#include <cstdint>
#include <memory>
#include <source_location>
#include <vector>

namespace Draw_ns {

// One reference on the process-wide GDI+ start-up: the first live reference
// starts GDI+, the last one to go shuts it down. Only the GUI thread takes
// and drops references.
class GdiplusRef_cl {
 public:
  GdiplusRef_cl();
  ~GdiplusRef_cl();
  GdiplusRef_cl(const GdiplusRef_cl&) = delete;
  GdiplusRef_cl& operator=(const GdiplusRef_cl&) = delete;

  // The number of live references.
  static int GetRefCount() noexcept;
};

// Owns at most one GDI+ bitmap and holds one GDI+ reference for its whole
// life. Destroying it deletes the bitmap before the reference is dropped.
// A holder can also own the frames of an animation, each a bitmap of its
// own: the first is its bitmap, and the later ones follow it.
class BitmapHolder_cl : public GdiplusRef_cl {
 public:
  BitmapHolder_cl() = default;
  ~BitmapHolder_cl();
  BitmapHolder_cl(const BitmapHolder_cl&) = delete;
  BitmapHolder_cl& operator=(const BitmapHolder_cl&) = delete;

  bool IsEmpty() const noexcept { return bitmap_ == nullptr; }
  // The held bitmap; raises system error 4 when the holder is empty.
  Gdiplus::Bitmap* GetBitmap() const;
  // The held bitmap, or null.
  Gdiplus::Bitmap* PeekBitmap() const noexcept { return bitmap_; }

  // Takes ownership of bitmap (which may be null) and deletes the bitmap
  // and frames held before.
  void Reset(Gdiplus::Bitmap* bitmap) noexcept;
  void Reset(std::unique_ptr<Gdiplus::Bitmap> bitmap) noexcept { Reset(bitmap.release()); }
  // Takes ownership of the frames of an animation (at least one), in order.
  void ResetFrames(std::vector<std::unique_ptr<Gdiplus::Bitmap>> frames) noexcept;
  // Deletes the held bitmap and frames, leaving the holder empty.
  void DeleteBitmap() noexcept { Reset(nullptr); }

  // The frames after the bitmap; none unless the holder owns an animation.
  const std::vector<std::unique_ptr<Gdiplus::Bitmap>>& GetLaterFrames() const noexcept { return laterFrames_; }

 private:
  Gdiplus::Bitmap* bitmap_ = nullptr;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> laterFrames_;
};

// A bitmap's size in pixels.
struct ImageSize_cl {
  int width;
  int height;
};

class Image_cl {
 public:
  Image_cl() = delete;

  // "Image_cl", the class name of every error of the module.
  static Base_ns::String_cl ClassName();
  // Errors built from the system table (31 rows) or the user table (5 rows)
  // with the module's source path; the caller throws them. A user error
  // may carry the engine's reason for the failure, which its box shows.
  static Base_ns::SysError_cl MakeSysError(int code, int line, const Base_ns::String_cl& remark);
  static Base_ns::UserError_cl MakeUserError(int code, int line, const Base_ns::String_cl& remark,
                                             const Base_ns::String_cl& reason = Base_ns::String_cl());
  // Raises system error 4 ("no image"), with the caller's line.
  [[noreturn]] static void RaiseNoImage(std::source_location where = std::source_location::current());

  // Decodes the file into the holder and brings it to 8-bit indexed, 32-bit
  // ARGB or, for 16-bit samples, 64-bit ARGB. Raises user error 104 when the path names nothing or a
  // directory, 101 when the file does not decode or its pixel format is not
  // accepted (the decoded bitmap then stays in the holder); each with the
  // engine's reason, when it gives one.
  static void Load(BitmapHolder_cl& holder, const Base_ns::String_cl& path);
  // What a load of the file would hold, told from its header without
  // decoding it: the file's size and the pixel memory of the bitmap (the
  // largest one allowed when the header does not tell; zero for both when
  // the path holds no image). Raises nothing.
  static void GetFileFootprint(const Base_ns::String_cl& path, std::uint64_t& fileBytes, std::uint64_t& bitmapBytes);
  // The size of the held bitmap.
  static ImageSize_cl GetSize(const BitmapHolder_cl& holder);
  // The size of the picture: the screen of an animation, on which its frames
  // lie, else the bitmap's size.
  static ImageSize_cl GetPictureSize(const BitmapHolder_cl& holder);
  // Replace a 4-bit indexed bitmap by its 8-bit indexed expansion, a
  // 24-bit or 32-bit RGB bitmap by a 32-bit ARGB copy, and a 48-bit RGB
  // bitmap by a 64-bit ARGB copy (opaque).
  static void To8bppIndexed(BitmapHolder_cl& holder);
  static void To32bppArgb(BitmapHolder_cl& holder);
  static void To64bppArgb(BitmapHolder_cl& holder);

  // Copies the rectangle (left, top inclusive; right, bottom exclusive) of
  // the source into a new bitmap in result; pixels outside the source get
  // the fill value. An animation is cut frame by frame, each frame with
  // the same rectangle of the screen, into frames of result. On failure
  // both holders are unchanged.
  static void Crop(const RECT& rect, const BitmapHolder_cl& source, BitmapHolder_cl& result);

  // Writes the holder's bitmap, or all its frames, to path with the first
  // installed encoder whose patterns list the path's extension. A failed
  // write raises user error 105 with the engine's reason ("No space left
  // on device", "file changed since it was read").
  static void Save(const Base_ns::String_cl& path, const BitmapHolder_cl& holder);
  // The class id of the first encoder listing extension (dot included,
  // A-Z matched without case), or the null id.
  static CLSID FindEncoderClsid(const WCHAR* extension, const Gdiplus::ImageCodecInfo* encoders, UINT count);

 private:
  // The three branches of Crop, one a pixel format.
  static void Crop8bppIndexed(const RECT& rect, const BitmapHolder_cl& source, BitmapHolder_cl& result);
  static void Crop32bppArgb(const RECT& rect, const BitmapHolder_cl& source, BitmapHolder_cl& result);
  static void Crop64bppArgb(const RECT& rect, const BitmapHolder_cl& source, BitmapHolder_cl& result);
  // Crop's walk over the frames of an animation.
  static void CropFrames(const RECT& rect, Gdiplus::Bitmap& source, UINT frameCount, BitmapHolder_cl& result);
  // Save's frames after the first.
  static void SaveFrames(const Base_ns::String_cl& path, const CLSID& encoder, const BitmapHolder_cl& holder);
};

}  // namespace Draw_ns
