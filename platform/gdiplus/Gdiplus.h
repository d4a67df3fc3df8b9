// The GDI+ classes over the flat API, as the imaging module uses them.
#pragma once

#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/GdiplusTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Gdiplus {

// Objects are made with new and freed with delete, through GdipAlloc and
// GdipFree; new throws std::bad_alloc when no memory can be had.
class GdiplusBase {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* memory) noexcept;
  static void* operator new[](std::size_t size);
  static void operator delete[](void* memory) noexcept;
};

class Image : public GdiplusBase {
 public:
  // Disposes the native image.
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  UINT GetWidth();
  UINT GetHeight();
  PixelFormat GetPixelFormat();
  INT GetPaletteSize();
  Status GetPalette(ColorPalette* palette, INT size);
  Status SetPalette(const ColorPalette* palette);

  UINT GetPropertyCount();
  Status GetPropertyIdList(UINT numOfProperty, PROPID* list);
  // 0 when the image has no item with this id.
  UINT GetPropertyItemSize(PROPID propId);
  Status GetPropertyItem(PROPID propId, UINT propSize, PropertyItem* buffer);
  Status GetPropertySize(UINT* totalBufferSize, UINT* numProperties);
  Status GetAllPropertyItems(UINT totalBufferSize, UINT numProperties, PropertyItem* allItems);
  Status SetPropertyItem(const PropertyItem* item);
  Status RemovePropertyItem(PROPID propId);

  UINT GetFrameDimensionsCount();
  Status GetFrameDimensionsList(GUID* dimensionIDs, UINT count);
  // 0 when the image has no frames in that dimension.
  UINT GetFrameCount(const GUID* dimensionID);
  Status SelectActiveFrame(const GUID* dimensionID, UINT frameIndex);

  Status Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* encoderParams = nullptr);
  // The engine's own: the same save, and in reason why it failed
  // (GdipSaveImageToFileWithReason).
  Status Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* encoderParams,
              std::u16string& reason);
  // The rest of a save of several frames that Save started: one more frame
  // (newImage's active one), or the flush that writes the file, which may
  // also say why it failed.
  Status SaveAdd(Image* newImage, const EncoderParameters* encoderParams);
  Status SaveAdd(const EncoderParameters* encoderParams);
  Status SaveAdd(const EncoderParameters* encoderParams, std::u16string& reason);

  // The status of the last call (the constructor's until another call),
  // reset to Ok by reading it.
  Status GetLastStatus() const;

 protected:
  Image() = default;
  Status SetStatus(Status status) const;

  GpImage* nativeImage = nullptr;
  mutable Status lastResult = Ok;
};

class Bitmap : public Image {
 public:
  // Decodes the file; on failure the bitmap has no image and GetLastStatus
  // tells why.
  explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  // The engine's own: the same decode, and in reason why the file was
  // refused (GdipCreateBitmapFromFileWithReason).
  Bitmap(const WCHAR* filename, std::u16string& reason);
  // A zeroed bitmap whose memory the engine owns.
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);

  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
  Status UnlockBits(BitmapData* lockedBitmapData);

 private:
  // The same image as nativeImage, as the bitmap handle the lock calls take.
  GpBitmap* nativeBitmap = nullptr;
};

Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
// The engine's own: the file's size and the pixel memory of the bitmap a
// decode of it makes, from its header (GdipGetImageFileFootprint).
Status GetImageFileFootprint(const WCHAR* filename, std::uint64_t* fileBytes, std::uint64_t* bitmapBytes);
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

}  // namespace Gdiplus
