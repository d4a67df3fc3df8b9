// The Gdiplus classes: thin owners of engine images that keep the status
// of their last call.
#include "gdiplus/Gdiplus.h"

#include "gdiplus/GpBitmap.h"

#include <new>

namespace Gdiplus {

void* GdiplusBase::operator new(std::size_t size) {
  void* memory = DllExports::GdipAlloc(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void GdiplusBase::operator delete(void* memory) noexcept { DllExports::GdipFree(memory); }

void* GdiplusBase::operator new[](std::size_t size) { return operator new(size); }

void GdiplusBase::operator delete[](void* memory) noexcept { operator delete(memory); }

Image::~Image() {
  if (nativeImage != nullptr) DllExports::GdipDisposeImage(nativeImage);
}

Status Image::SetStatus(Status status) const {
  lastResult = status;
  return status;
}

Status Image::GetLastStatus() const {
  const Status status = lastResult;
  lastResult = Ok;
  return status;
}

UINT Image::GetWidth() {
  UINT width = 0;
  SetStatus(DllExports::GdipGetImageWidth(nativeImage, &width));
  return width;
}

UINT Image::GetHeight() {
  UINT height = 0;
  SetStatus(DllExports::GdipGetImageHeight(nativeImage, &height));
  return height;
}

PixelFormat Image::GetPixelFormat() {
  PixelFormat format = PixelFormatUndefined;
  SetStatus(DllExports::GdipGetImagePixelFormat(nativeImage, &format));
  return format;
}

INT Image::GetPaletteSize() {
  INT size = 0;
  SetStatus(DllExports::GdipGetImagePaletteSize(nativeImage, &size));
  return size;
}

Status Image::GetPalette(ColorPalette* palette, INT size) {
  return SetStatus(DllExports::GdipGetImagePalette(nativeImage, palette, size));
}

Status Image::SetPalette(const ColorPalette* palette) {
  return SetStatus(DllExports::GdipSetImagePalette(nativeImage, palette));
}

Status Image::Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* encoderParams) {
  return SetStatus(DllExports::GdipSaveImageToFile(nativeImage, filename, clsidEncoder, encoderParams));
}

// Colour management is not part of the engine, so both ways of decoding
// are the same.
Bitmap::Bitmap(const WCHAR* filename, BOOL /*useEmbeddedColorManagement*/) {
  GpBitmap* bitmap = nullptr;
  SetStatus(DllExports::GdipCreateBitmapFromFile(filename, &bitmap));
  nativeBitmap = bitmap;
  nativeImage = bitmap;
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  GpBitmap* bitmap = nullptr;
  SetStatus(DllExports::GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap));
  nativeBitmap = bitmap;
  nativeImage = bitmap;
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData) {
  return SetStatus(DllExports::GdipBitmapLockBits(nativeBitmap, rect, flags, format, lockedBitmapData));
}

Status Bitmap::UnlockBits(BitmapData* lockedBitmapData) {
  return SetStatus(DllExports::GdipBitmapUnlockBits(nativeBitmap, lockedBitmapData));
}

Status GetImageEncodersSize(UINT* numEncoders, UINT* size) {
  return DllExports::GdipGetImageEncodersSize(numEncoders, size);
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
  return DllExports::GdipGetImageEncoders(numEncoders, size, encoders);
}

}  // namespace Gdiplus
