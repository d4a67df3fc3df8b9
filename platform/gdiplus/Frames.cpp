// The frames of an image. The active frame is the bitmap every call acts
// on; selecting another one parks the active frame at its index.
#include "gdiplus/Engine.h"
#include "gdiplus/GdiplusFlat.h"

namespace Gdiplus::DllExports {
namespace {

// The dimension follows from the record's timeFrames flag alone, so an image has exactly one, and
// the calls below turn down a GUID for the other one.
const GUID& DimensionOf(const engine::ImageRecord& record) {
  return record.timeFrames ? FrameDimensionTime : FrameDimensionPage;
}

}  // namespace

GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, UINT* count) {
  const auto [status, record] = engine::FindImage(image, count);
  if (status != Ok) return status;
  *count = 1;
  return Ok;
}

GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensionIDs, UINT count) {
  const auto [status, record] = engine::FindImage(image);
  if (status != Ok) return status;
  // The array must have room for exactly one entry: a larger count is refused just as 0 is.
  if (dimensionIDs == nullptr || count != 1) return InvalidParameter;
  dimensionIDs[0] = DimensionOf(*record);
  return Ok;
}

GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimensionID, UINT* count) {
  const auto [status, record] = engine::FindImage(image);
  if (status != Ok) return status;
  // The size includes the active frame, whose slot stays in the vector while its bitmap is moved
  // out.
  if (dimensionID == nullptr || count == nullptr || !(*dimensionID == DimensionOf(*record))) return InvalidParameter;
  *count = static_cast<UINT>(record->frames.size());
  return Ok;
}

GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimensionID, UINT frameIndex) {
  const auto [status, record] = engine::FindImage(image);
  if (status != Ok) return status;
  if (dimensionID == nullptr || !(*dimensionID == DimensionOf(*record))) return InvalidParameter;
  if (frameIndex >= record->frames.size()) return InvalidParameter;
  // This comes before the shortcut below, so a locked image answers WrongState even when its own
  // active frame is selected again.
  if (record->bitmap->IsLocked()) return WrongState;
  if (frameIndex == record->activeFrame) return Ok;
  // Parking comes first, since the next line overwrites record->bitmap. With frame 0 active and 2
  // selected, the bitmap goes back to slot 0, slot 2 is moved out, and activeFrame becomes 2.
  record->frames[record->activeFrame] = std::move(record->bitmap);
  record->bitmap = std::move(record->frames[frameIndex]);
  record->activeFrame = frameIndex;
  return Ok;
}

}  // namespace Gdiplus::DllExports
