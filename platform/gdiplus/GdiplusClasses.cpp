// The Gdiplus classes: thin owners of engine images that keep the status
// of their last call.
#include "gdiplus/Gdiplus.h"

#include "gdiplus/GpBitmap.h"

#include <new>

namespace Gdiplus {

// Forwards calls on Image and Bitmap objects to the flat API and records how they ended. A Bitmap
// constructor obtains the native handle, later methods pass it on, and the destructor gives it
// back. Results go through SetStatus into lastResult, which a later call overwrites and
// GetLastStatus clears. The free functions at the end have no object, so they only return their
// status. Storage for the objects themselves comes from GdipAlloc, whose null is turned into an
// exception here, because a plain new expression would otherwise run the constructor on a null
// address.
void* GdiplusBase::operator new(std::size_t size) {
  void* memory = DllExports::GdipAlloc(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void GdiplusBase::operator delete(void* memory) noexcept { DllExports::GdipFree(memory); }

// Inside the class, the unqualified operator new names the member above, so arrays share its
// allocator and its exception.
void* GdiplusBase::operator new[](std::size_t size) { return operator new(size); }

void GdiplusBase::operator delete[](void* memory) noexcept { operator delete(memory); }

Image::~Image() {
  // The handle is null when a constructor's flat call failed. Bitmap's second pointer names the
  // same image, so this is the one place that disposes it.
  if (nativeImage != nullptr) DllExports::GdipDisposeImage(nativeImage);
}

// Const because lastResult is mutable. A success overwrites an earlier failure too: if GetWidth
// fails and GetHeight then succeeds, GetLastStatus answers Ok.
Status Image::SetStatus(Status status) const {
  lastResult = status;
  return status;
}

Status Image::GetLastStatus() const {
  const Status status = lastResult;
  // Reading consumes the status, so a caller that needs it twice must keep a copy; a second read
  // in a row gives Ok.
  lastResult = Ok;
  return status;
}

UINT Image::GetWidth() {
  // The starting value is what the caller gets when the flat call writes nothing, so a 0 has to be
  // read together with GetLastStatus.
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

UINT Image::GetPropertyCount() {
  UINT count = 0;
  SetStatus(DllExports::GdipGetPropertyCount(nativeImage, &count));
  return count;
}

Status Image::GetPropertyIdList(UINT numOfProperty, PROPID* list) {
  return SetStatus(DllExports::GdipGetPropertyIdList(nativeImage, numOfProperty, list));
}

UINT Image::GetPropertyItemSize(PROPID propId) {
  UINT size = 0;
  SetStatus(DllExports::GdipGetPropertyItemSize(nativeImage, propId, &size));
  return size;
}

Status Image::GetPropertyItem(PROPID propId, UINT propSize, PropertyItem* buffer) {
  return SetStatus(DllExports::GdipGetPropertyItem(nativeImage, propId, propSize, buffer));
}

Status Image::GetPropertySize(UINT* totalBufferSize, UINT* numProperties) {
  return SetStatus(DllExports::GdipGetPropertySize(nativeImage, totalBufferSize, numProperties));
}

Status Image::GetAllPropertyItems(UINT totalBufferSize, UINT numProperties, PropertyItem* allItems) {
  return SetStatus(DllExports::GdipGetAllPropertyItems(nativeImage, totalBufferSize, numProperties, allItems));
}

Status Image::SetPropertyItem(const PropertyItem* item) {
  return SetStatus(DllExports::GdipSetPropertyItem(nativeImage, item));
}

Status Image::RemovePropertyItem(PROPID propId) {
  return SetStatus(DllExports::GdipRemovePropertyItem(nativeImage, propId));
}

UINT Image::GetFrameDimensionsCount() {
  UINT count = 0;
  SetStatus(DllExports::GdipImageGetFrameDimensionsCount(nativeImage, &count));
  return count;
}

Status Image::GetFrameDimensionsList(GUID* dimensionIDs, UINT count) {
  return SetStatus(DllExports::GdipImageGetFrameDimensionsList(nativeImage, dimensionIDs, count));
}

UINT Image::GetFrameCount(const GUID* dimensionID) {
  UINT count = 0;
  SetStatus(DllExports::GdipImageGetFrameCount(nativeImage, dimensionID, &count));
  return count;
}

// Nothing about the frame is cached in this object, so sizes, palettes and property items fetched
// before the switch describe the old frame and must be fetched again.
Status Image::SelectActiveFrame(const GUID* dimensionID, UINT frameIndex) {
  return SetStatus(DllExports::GdipImageSelectActiveFrame(nativeImage, dimensionID, frameIndex));
}

Status Image::Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* encoderParams) {
  return SetStatus(DllExports::GdipSaveImageToFile(nativeImage, filename, clsidEncoder, encoderParams));
}

// The flat call empties reason once it starts, so text from an earlier save does not linger. A
// failure may still leave it empty, as WrongState for a locked bitmap does; the status decides.
Status Image::Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* encoderParams,
                   std::u16string& reason) {
  return SetStatus(
      DllExports::GdipSaveImageToFileWithReason(nativeImage, filename, clsidEncoder, encoderParams, &reason));
}

Status Image::SaveAdd(Image* newImage, const EncoderParameters* encoderParams) {
  // The null check must come first, since newImage is dereferenced for its handle. The status is
  // recorded in this image, not in newImage.
  if (newImage == nullptr) return SetStatus(InvalidParameter);
  return SetStatus(DllExports::GdipSaveAddImage(nativeImage, newImage->nativeImage, encoderParams));
}

Status Image::SaveAdd(const EncoderParameters* encoderParams) {
  return SetStatus(DllExports::GdipSaveAdd(nativeImage, encoderParams));
}

Status Image::SaveAdd(const EncoderParameters* encoderParams, std::u16string& reason) {
  return SetStatus(DllExports::GdipSaveAddWithReason(nativeImage, encoderParams, &reason));
}

// Colour management is not part of the engine, so both ways of decoding
// are the same.
Bitmap::Bitmap(const WCHAR* filename, BOOL /*useEmbeddedColorManagement*/) {
  // The flat call needs a GpBitmap pointer to fill, while nativeImage is a GpImage pointer. The
  // local starts as null, so a failed decode leaves both handles null; the constructor does not
  // throw for it.
  GpBitmap* bitmap = nullptr;
  SetStatus(DllExports::GdipCreateBitmapFromFile(filename, &bitmap));
  nativeBitmap = bitmap;
  nativeImage = bitmap;
}

// A filled reason does not prove failure: a file can decode with Ok and still get a text about its
// sample format. Test GetLastStatus first.
Bitmap::Bitmap(const WCHAR* filename, std::u16string& reason) {
  GpBitmap* bitmap = nullptr;
  SetStatus(DllExports::GdipCreateBitmapFromFileWithReason(filename, &bitmap, &reason));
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
  // Takes nativeBitmap as it is, null included when construction failed. While the lock is held, a
  // save of this bitmap answers WrongState, so UnlockBits has to come before Save.
  return SetStatus(DllExports::GdipBitmapLockBits(nativeBitmap, rect, flags, format, lockedBitmapData));
}

Status Bitmap::UnlockBits(BitmapData* lockedBitmapData) {
  return SetStatus(DllExports::GdipBitmapUnlockBits(nativeBitmap, lockedBitmapData));
}

Status GetImageFileFootprint(const WCHAR* filename, std::uint64_t* fileBytes, std::uint64_t* bitmapBytes) {
  return DllExports::GdipGetImageFileFootprint(filename, fileBytes, bitmapBytes);
}

Status GetImageEncodersSize(UINT* numEncoders, UINT* size) {
  return DllExports::GdipGetImageEncodersSize(numEncoders, size);
}

// Both numbers come from GetImageEncodersSize, called first; size is the buffer's length in bytes,
// not in entries.
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
  return DllExports::GdipGetImageEncoders(numEncoders, size, encoders);
}

}  // namespace Gdiplus
