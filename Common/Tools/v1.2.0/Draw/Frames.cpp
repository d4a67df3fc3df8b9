#include "Draw/Frames.h"

#include "Draw/Image.h"
#include "Draw/ImageCodes.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace Draw_ns {

using namespace image_codes;

namespace {

// The value of the image's item of this id and type, or nothing.
std::optional<std::vector<BYTE>> ItemValue(Gdiplus::Image& image, Gdiplus::PROPID id, WORD type) {
  const UINT size = image.GetPropertyItemSize(id);
  if (size < sizeof(Gdiplus::PropertyItem)) return std::nullopt;
  // A buffer of records keeps the record aligned; its value follows it.
  std::vector<Gdiplus::PropertyItem> buffer(size / sizeof(Gdiplus::PropertyItem) + 1);
  if (image.GetPropertyItem(id, size, buffer.data()) != Gdiplus::Ok) return std::nullopt;
  const Gdiplus::PropertyItem& item = buffer.front();
  if (item.type != type || item.value == nullptr) return std::nullopt;
  const BYTE* value = static_cast<const BYTE*>(item.value);
  return std::vector<BYTE>(value, value + item.length);
}

void SetItem(Gdiplus::Image& image, Gdiplus::PROPID id, WORD type, void* value, ULONG length) {
  Gdiplus::PropertyItem item{id, length, type, value};
  if (image.SetPropertyItem(&item) != Gdiplus::Ok) throw Image_cl::MakeSysError(kGdiplusCallFailed, __LINE__, {});
}

}  // namespace

UINT FramesInTime(Gdiplus::Image& image) {
  if (image.GetFrameDimensionsCount() != 1) return 1;
  GUID dimension{};
  if (image.GetFrameDimensionsList(&dimension, 1) != Gdiplus::Ok || !(dimension == Gdiplus::FrameDimensionTime)) {
    return 1;
  }
  const UINT count = image.GetFrameCount(&Gdiplus::FrameDimensionTime);
  return count == 0 ? 1 : count;
}

void SelectFrameInTime(Gdiplus::Image& image, UINT index) {
  if (image.SelectActiveFrame(&Gdiplus::FrameDimensionTime, index) != Gdiplus::Ok) {
    throw Image_cl::MakeSysError(kGdiplusCallFailed, __LINE__, {});
  }
}

std::optional<FramePlacement> PlacementOf(Gdiplus::Image& image) {
  const auto value = ItemValue(image, Gdiplus::PropertyTagFramePlacement, Gdiplus::PropertyTagTypeLong);
  if (!value || value->size() < 4 * sizeof(std::uint32_t)) return std::nullopt;
  std::uint32_t fields[4];
  std::memcpy(fields, value->data(), sizeof fields);
  for (const std::uint32_t field : fields) {
    if (field > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
  }
  return FramePlacement{static_cast<int>(fields[0]), static_cast<int>(fields[1]), static_cast<int>(fields[2]),
                        static_cast<int>(fields[3])};
}

void SetPlacement(Gdiplus::Image& image, const FramePlacement& placement) {
  std::uint32_t fields[4] = {static_cast<std::uint32_t>(placement.left), static_cast<std::uint32_t>(placement.top),
                             static_cast<std::uint32_t>(placement.screenWidth),
                             static_cast<std::uint32_t>(placement.screenHeight)};
  SetItem(image, Gdiplus::PropertyTagFramePlacement, Gdiplus::PropertyTagTypeLong, fields, sizeof fields);
}

std::optional<Gdiplus::ARGB> BackgroundColourOf(Gdiplus::Image& image) {
  const auto palette = ItemValue(image, Gdiplus::PropertyTagGlobalPalette, Gdiplus::PropertyTagTypeByte);
  const auto index = ItemValue(image, Gdiplus::PropertyTagIndexBackground, Gdiplus::PropertyTagTypeByte);
  if (!palette || !index || index->size() != 1) return std::nullopt;
  const std::size_t at = std::size_t{index->front()} * 3;
  if (at + 3 > palette->size()) return std::nullopt;
  const BYTE* rgb = palette->data() + at;
  return 0xFF000000u | Gdiplus::ARGB{rgb[0]} << 16 | Gdiplus::ARGB{rgb[1]} << 8 | Gdiplus::ARGB{rgb[2]};
}

void SetByteItem(Gdiplus::Image& image, Gdiplus::PROPID id, BYTE value) {
  SetItem(image, id, Gdiplus::PropertyTagTypeByte, &value, 1);
}

}  // namespace Draw_ns
