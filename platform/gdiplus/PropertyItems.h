// The property items of one image, in the order they were first set, at
// most one an id. Decoders fill them, encoders write what their format can
// hold, and the flat API hands them out and takes them in.
#pragma once

#include "gdiplus/PropertyRecords.h"
#include "gdiplus/PropertyTags.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Gdiplus {

struct StoredProperty {
  PROPID id;
  WORD type;
  std::vector<BYTE> value;
};

class PropertyItems {
 public:
  // The item with this id, or null.
  const StoredProperty* Find(PROPID id) const noexcept;
  // Adds the item, or gives the item with this id the new type and value
  // (it keeps its place). Throws std::bad_alloc when memory runs out.
  void Set(PROPID id, WORD type, std::span<const BYTE> value);
  // False when there is no item with this id.
  bool Remove(PROPID id) noexcept;

  const std::vector<StoredProperty>& All() const noexcept { return items_; }
  bool Empty() const noexcept { return items_.empty(); }

 private:
  std::vector<StoredProperty> items_;
};

// Typed values. The readers answer nothing when the item is missing, has
// another type or holds fewer values than asked for.
void SetShorts(PropertyItems& items, PROPID id, std::span<const std::uint16_t> values);
void SetLongs(PropertyItems& items, PROPID id, std::span<const std::uint32_t> values);
// Pairs of numerator and denominator.
void SetRationals(PropertyItems& items, PROPID id, std::span<const std::uint32_t> pairs);
// ASCII: the text and a NUL.
void SetText(PropertyItems& items, PROPID id, std::string_view text);

// The value's bytes, whatever its type; empty when the item is missing.
std::span<const BYTE> BytesOf(const PropertyItems& items, PROPID id);
std::optional<std::uint16_t> ShortOf(const PropertyItems& items, PROPID id);
std::optional<std::vector<std::uint16_t>> ShortsOf(const PropertyItems& items, PROPID id, std::size_t count);
std::optional<std::uint32_t> LongOf(const PropertyItems& items, PROPID id);
std::optional<std::vector<std::uint32_t>> LongsOf(const PropertyItems& items, PROPID id, std::size_t count);
// count rationals, as numerator and denominator pairs.
std::optional<std::vector<std::uint32_t>> RationalsOf(const PropertyItems& items, PROPID id, std::size_t count);

// Records (PropertyRecords.h): what the item with this id decodes to
// through its layout's decoder; none when it is missing or refused.
template <typename Decoder>
auto RecordOf(const PropertyItems& items, PROPID id, Decoder decode)
    -> decltype(decode(WORD{}, std::span<const BYTE>{})) {
  const StoredProperty* item = items.Find(id);
  if (item == nullptr) return std::nullopt;
  return decode(item->type, std::span<const BYTE>(item->value));
}
void SetRecord(PropertyItems& items, PROPID id, const RecordValue& value);

// The frame items of a bitmap, and back: each part of the record that is
// present sets its item: the placement, delay, disposal and palette flag, in
// that order.
FrameRecord FrameRecordOf(const PropertyItems& items);
void SetFrameRecord(PropertyItems& items, const FrameRecord& record);

}  // namespace Gdiplus
