/*
 * Reads and writes the animation data that GDI+ keeps with an image: its frames in time and the
 * property items for placement, background and disposal. Reads go through RecordOf, which fetches
 * an item and hands its bytes to a decoder, and writes go through SetRecord after an encoder has
 * made the bytes. Missing or refused data on reading gives an empty result or a count of 1, while
 * a refused write or frame selection throws.
 */
#include "Draw/Frames.h"

#include "Draw/Image.h"
#include "Draw/ImageCodes.h"

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace Draw_ns {

using namespace image_codes;

namespace {

// The record that the image's item of this id decodes to, through its
// layout's decoder; none when the image has no such item or the decoder
// refuses it.
template <typename Decoder>
auto RecordOf(Gdiplus::Image& image, Gdiplus::PROPID id, Decoder decode)
    -> decltype(decode(WORD{}, std::span<const BYTE>{})) {
  const UINT size = image.GetPropertyItemSize(id);
  // An absent item reports size 0 and ends here, as does a size too small for the record itself.
  if (size < sizeof(Gdiplus::PropertyItem)) return std::nullopt;
  // A buffer of records keeps the record aligned; its value follows it.
  std::vector<Gdiplus::PropertyItem> buffer(size / sizeof(Gdiplus::PropertyItem) + 1);
  // GDI+ puts the record first and points its value into the same buffer, so the buffer must live
  // until decode has run. With 24-byte records a size of 40 gives 40 / 24 + 1 = 2 elements, or 48
  // bytes.
  if (image.GetPropertyItem(id, size, buffer.data()) != Gdiplus::Ok) return std::nullopt;
  const Gdiplus::PropertyItem& item = buffer.front();
  if (item.value == nullptr) return std::nullopt;
  return decode(item.type, std::span<const BYTE>(static_cast<const BYTE*>(item.value), item.length));
}

void SetRecord(Gdiplus::Image& image, Gdiplus::PROPID id, Gdiplus::RecordValue value) {
  // The item only points at the bytes, which value owns until the call is over.
  Gdiplus::PropertyItem item{id, static_cast<ULONG>(value.bytes.size()), value.type, value.bytes.data()};
  if (image.SetPropertyItem(&item) != Gdiplus::Ok) throw Image_cl::MakeSysError(kGdiplusCallFailed, __LINE__, {});
}

}  // namespace

UINT FramesInTime(Gdiplus::Image& image) {
  // The list below has room for one GUID, so the count must be exactly 1 before it is asked for.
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
  const auto placement = RecordOf(image, Gdiplus::PropertyTagFramePlacement, Gdiplus::DecodeFramePlacement);
  if (!placement) return std::nullopt;
  const std::uint32_t fields[] = {placement->left, placement->top, placement->screenWidth, placement->screenHeight};
  for (const std::uint32_t field : fields) {
    // Checked before the casts to int: 2147483647 passes, while 2147483648 gives no placement
    // instead of a negative number.
    if (field > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
  }
  return FramePlacement{static_cast<int>(fields[0]), static_cast<int>(fields[1]), static_cast<int>(fields[2]),
                        static_cast<int>(fields[3])};
}

void SetPlacement(Gdiplus::Image& image, const FramePlacement& placement) {
  // The fields should be zero or more, since -1 would turn into 4294967295, which is beyond the
  // range PlacementOf accepts.
  const Gdiplus::FramePlacement record{
      static_cast<std::uint32_t>(placement.left), static_cast<std::uint32_t>(placement.top),
      static_cast<std::uint32_t>(placement.screenWidth), static_cast<std::uint32_t>(placement.screenHeight)};
  SetRecord(image, Gdiplus::PropertyTagFramePlacement, Gdiplus::EncodeFramePlacement(record));
}

std::optional<Gdiplus::ARGB> BackgroundColourOf(Gdiplus::Image& image) {
  const auto palette = RecordOf(image, Gdiplus::PropertyTagGlobalPalette, Gdiplus::DecodeGlobalPalette);
  const auto index = RecordOf(image, Gdiplus::PropertyTagIndexBackground, Gdiplus::DecodeBackgroundIndex);
  // The order matters, as both records must be present before either is read. With 4 palette
  // entries, index 3 is the last that gives a colour.
  if (!palette || !index || *index >= palette->size()) return std::nullopt;
  return (*palette)[*index];
}

void SetDisposal(Gdiplus::Image& image, BYTE disposal) {
  SetRecord(image, Gdiplus::PropertyTagFrameDisposal, Gdiplus::EncodeFrameDisposal(disposal));
}

}  // namespace Draw_ns
