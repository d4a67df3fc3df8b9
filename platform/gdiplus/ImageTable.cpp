// The images the engine has handed out, keyed by their handles.
#include "gdiplus/Engine.h"

#include <unordered_map>

namespace Gdiplus::engine {
namespace {

std::unordered_map<const void*, ImageRecord>& Images() {
  static std::unordered_map<const void*, ImageRecord> images;
  return images;
}

}  // namespace

GpBitmap* Adopt(std::unique_ptr<GpBitmap> bitmap) {
  GpBitmap* handle = bitmap.get();
  // A GpBitmap is its GpImage at the same address, so both handle types
  // find the record.
  const void* key = static_cast<const GpImage*>(handle);
  Images()[key].bitmap = std::move(bitmap);
  return handle;
}

Status Lookup(const void* handle, ImageRecord*& record) {
  if (!IsRunning()) return GdiplusNotInitialized;
  if (handle == nullptr) return InvalidParameter;
  const auto found = Images().find(handle);
  if (found == Images().end()) return InvalidParameter;
  record = &found->second;
  return Ok;
}

bool Dispose(const void* handle) { return Images().erase(handle) != 0; }

void DisposeAll() { Images().clear(); }

}  // namespace Gdiplus::engine
