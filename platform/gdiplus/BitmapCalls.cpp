// Creating, disposing and describing bitmaps.
#include "gdiplus/Engine.h"
#include "gdiplus/GdiplusFlat.h"

namespace Gdiplus::DllExports {

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
  if (!engine::IsRunning()) return GdiplusNotInitialized;
  // While the engine is not running, *bitmap is left untouched; past this check it is nulled
  // first, so each later failure leaves the caller a null handle.
  if (bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;
  // The engine always owns its pixel memory; wrapping a caller's buffer is
  // not offered, and a stride without a buffer means nothing.
  if (scan0 != nullptr) return NotImplemented;
  if (stride != 0) return InvalidParameter;

  // Holds the bitmap until Adopt takes it over, so a failed Create leaves nothing for the caller
  // to dispose.
  std::unique_ptr<GpBitmap> created;
  const Status status = GpBitmap::Create(engine::Limits(), width, height, format, created);
  if (status != Ok) return status;
  *bitmap = engine::Adopt(std::move(created));
  return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
  // With no pointers after the handle, FindImage checks the handle alone; one already disposed is
  // turned away here, so the result of Dispose can be ignored.
  if (const Status status = engine::FindImage(image).status; status != Ok) return status;
  engine::Dispose(image);
  return Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
  // Passing format along makes FindImage refuse a null one, so both pointers can be followed once
  // the status is Ok.
  const auto [status, record] = engine::FindImage(image, format);
  if (status != Ok) return status;
  *format = record->bitmap->Format();
  return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
  // The record's bitmap is the active frame, so the size answered is that frame's.
  const auto [status, record] = engine::FindImage(image, width);
  if (status != Ok) return status;
  *width = static_cast<UINT>(record->bitmap->Width());
  return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
  const auto [status, record] = engine::FindImage(image, height);
  if (status != Ok) return status;
  *height = static_cast<UINT>(record->bitmap->Height());
  return Ok;
}

}  // namespace Gdiplus::DllExports
