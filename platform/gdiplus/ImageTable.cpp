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
  codecs::DecodedFrames frames;
  frames.push_back(std::move(bitmap));
  return AdoptFrames(std::move(frames), false);
}

GpBitmap* AdoptFrames(codecs::DecodedFrames frames, bool timeFrames) {
  GpBitmap* handle = frames.front().get();
  // A GpBitmap is its GpImage at the same address, so both handle types
  // find the record. The handle stays the first frame's whichever frame
  // is active.
  const void* key = static_cast<const GpImage*>(handle);
  ImageRecord& record = Images()[key];
  record.bitmap = std::move(frames.front());
  record.frames = std::move(frames);
  record.activeFrame = 0;
  record.timeFrames = timeFrames;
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

void VisitImages(const std::function<bool(ImageRecord&)>& visit) {
  for (auto& [handle, record] : Images()) {
    if (visit(record)) return;
  }
}

bool Dispose(const void* handle) { return Images().erase(handle) != 0; }

void DisposeAll() { Images().clear(); }

}  // namespace Gdiplus::engine
