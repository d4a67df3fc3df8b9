/*
 * Stores an image's metadata items in one flat vector and reads them back as typed values. The
 * typed setters turn their numbers or text into plain bytes and end in PropertyItems::Set, which
 * keeps ids unique by searching before it adds. The typed readers go through Find and copy the
 * numbers out only when the stored type and size fit. The frame functions at the end pass each
 * item through its encoder or decoder, so no byte layout is decided here.
 */
#include "gdiplus/PropertyItems.h"

#include <algorithm>
#include <cstring>

namespace Gdiplus {
namespace {

template <typename Value>
void SetArray(PropertyItems& items, PROPID id, WORD type, std::span<const Value> values) {
  // The numbers are stored as they lie in memory, so they keep the machine's byte order, which
  // ArrayOf relies on when it copies them back.
  const std::span<const std::byte> bytes = std::as_bytes(values);
  items.Set(id, type, {reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()});
}

// count values of the item, when it has this type and holds that many.
template <typename Value>
std::optional<std::vector<Value>> ArrayOf(const PropertyItems& items, PROPID id, WORD type, std::size_t count) {
  const StoredProperty* item = items.Find(id);
  // More bytes than asked for are accepted and the rest ignored: asking for 2 shorts of a 6-byte
  // value gives the first 2, while asking for 4 needs 8 bytes and gives nothing.
  if (item == nullptr || item->type != type || item->value.size() < count * sizeof(Value)) return std::nullopt;
  std::vector<Value> values(count);
  if (count != 0) std::memcpy(values.data(), item->value.data(), count * sizeof(Value));
  return values;
}

// A template so that one search serves both the const Find and the members that change what the
// iterator points at.
template <typename Items>
auto FindIn(Items& items, PROPID id) {
  return std::find_if(items.begin(), items.end(), [id](const StoredProperty& item) { return item.id == id; });
}

}  // namespace

// The pointer leads into the vector, so a later Set that adds an item, or a Remove, may leave it
// dangling.
const StoredProperty* PropertyItems::Find(PROPID id) const noexcept {
  const auto found = FindIn(items_, id);
  return found == items_.end() ? nullptr : &*found;
}

void PropertyItems::Set(PROPID id, WORD type, std::span<const BYTE> value) {
  // The copy comes before the search and any change: value may be a view of the very item being
  // replaced, and a failed allocation leaves the items as they were.
  std::vector<BYTE> bytes(value.begin(), value.end());
  const auto found = FindIn(items_, id);
  if (found != items_.end()) {
    found->type = type;
    found->value = std::move(bytes);
    return;
  }
  items_.push_back(StoredProperty{id, type, std::move(bytes)});
}

bool PropertyItems::Remove(PROPID id) noexcept {
  const auto found = FindIn(items_, id);
  if (found == items_.end()) return false;
  // Erasing moves the later items up by one and so keeps their order.
  items_.erase(found);
  return true;
}

void SetShorts(PropertyItems& items, PROPID id, std::span<const std::uint16_t> values) {
  SetArray(items, id, PropertyTagTypeShort, values);
}

void SetLongs(PropertyItems& items, PROPID id, std::span<const std::uint32_t> values) {
  SetArray(items, id, PropertyTagTypeLong, values);
}

void SetRationals(PropertyItems& items, PROPID id, std::span<const std::uint32_t> pairs) {
  SetArray(items, id, PropertyTagTypeRational, pairs);
}

void SetText(PropertyItems& items, PROPID id, std::string_view text) {
  // Empty text still makes a value of one byte, the NUL.
  std::vector<BYTE> bytes(text.begin(), text.end());
  bytes.push_back(0);
  items.Set(id, PropertyTagTypeASCII, bytes);
}

// A view into the stored item, not a copy: it ends when that item is set again or removed, or when
// the vector moves its items.
std::span<const BYTE> BytesOf(const PropertyItems& items, PROPID id) {
  const StoredProperty* item = items.Find(id);
  return item == nullptr ? std::span<const BYTE>{} : std::span<const BYTE>(item->value);
}

std::optional<std::uint16_t> ShortOf(const PropertyItems& items, PROPID id) {
  const auto values = ArrayOf<std::uint16_t>(items, id, PropertyTagTypeShort, 1);
  return values ? std::optional<std::uint16_t>(values->front()) : std::nullopt;
}

std::optional<std::vector<std::uint16_t>> ShortsOf(const PropertyItems& items, PROPID id, std::size_t count) {
  return ArrayOf<std::uint16_t>(items, id, PropertyTagTypeShort, count);
}

std::optional<std::uint32_t> LongOf(const PropertyItems& items, PROPID id) {
  const auto values = ArrayOf<std::uint32_t>(items, id, PropertyTagTypeLong, 1);
  return values ? std::optional<std::uint32_t>(values->front()) : std::nullopt;
}

std::optional<std::vector<std::uint32_t>> LongsOf(const PropertyItems& items, PROPID id, std::size_t count) {
  return ArrayOf<std::uint32_t>(items, id, PropertyTagTypeLong, count);
}

// A rational is two numbers, so 2 rationals ask ArrayOf for 4 numbers, or 16 bytes.
std::optional<std::vector<std::uint32_t>> RationalsOf(const PropertyItems& items, PROPID id, std::size_t count) {
  return ArrayOf<std::uint32_t>(items, id, PropertyTagTypeRational, 2 * count);
}

void SetRecord(PropertyItems& items, PROPID id, const RecordValue& value) { items.Set(id, value.type, value.bytes); }

// Each part is decoded by itself, so a missing or malformed item empties its own member and leaves
// the others readable.
FrameRecord FrameRecordOf(const PropertyItems& items) {
  return FrameRecord{RecordOf(items, PropertyTagFramePlacement, DecodeFramePlacement),
                     RecordOf(items, PropertyTagFrameDelay, DecodeFrameDelay),
                     RecordOf(items, PropertyTagFrameDisposal, DecodeFrameDisposal),
                     RecordOf(items, PropertyTagFrameLocalPalette, DecodeFrameLocalPalette)};
}

// A part that is absent leaves an item already stored under its id untouched; it doesn't remove
// it.
void SetFrameRecord(PropertyItems& items, const FrameRecord& record) {
  if (record.placement) SetRecord(items, PropertyTagFramePlacement, EncodeFramePlacement(*record.placement));
  if (record.delay) SetRecord(items, PropertyTagFrameDelay, EncodeFrameDelay(*record.delay));
  if (record.disposal) SetRecord(items, PropertyTagFrameDisposal, EncodeFrameDisposal(*record.disposal));
  if (record.localPalette) {
    SetRecord(items, PropertyTagFrameLocalPalette, EncodeFrameLocalPalette(*record.localPalette));
  }
}

}  // namespace Gdiplus
