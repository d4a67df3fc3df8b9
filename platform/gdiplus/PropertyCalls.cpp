// Property items through the flat API. Records and values are copied out
// into the caller's buffer, whose size must be exactly what the size calls
// report, and copied in from the caller's record.
#include "gdiplus/Engine.h"
#include "gdiplus/GdiplusFlat.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace Gdiplus::DllExports {
namespace {

// The types GdipSetPropertyItem accepts; with another number it answers InvalidParameter before
// the store or the crop origin is touched.
bool IsKnownType(WORD type) {
  switch (type) {
    case PropertyTagTypeByte:
    case PropertyTagTypeASCII:
    case PropertyTagTypeShort:
    case PropertyTagTypeLong:
    case PropertyTagTypeRational:
    case PropertyTagTypeUndefined:
    case PropertyTagTypeSLONG:
    case PropertyTagTypeSRational:
      return true;
    default:
      return false;
  }
}

// Bytes of a buffer for this many records and value bytes; false when
// they do not fit the 32 bits of a caller's size.
bool BufferBytes(std::uint64_t records, std::uint64_t valueBytes, UINT& bytes) {
  // The sum is made in 64 bits, so the test below sees the true total and not one wrapped to 32
  // bits. On failure bytes is left as it was.
  const std::uint64_t total = records * sizeof(PropertyItem) + valueBytes;
  if (total > std::numeric_limits<UINT>::max()) return false;
  bytes = static_cast<UINT>(total);
  return true;
}

// One record for each item plus all the values. GdipGetPropertySize reports this sum and
// GdipGetAllPropertyItems demands it, so the two agree as long as the items do not change in
// between.
bool BufferBytes(const std::vector<StoredProperty>& items, UINT& bytes) {
  std::uint64_t valueBytes = 0;
  for (const StoredProperty& item : items) valueBytes += item.value.size();
  return BufferBytes(items.size(), valueBytes, bytes);
}

// Writes the item's record at record and its value at value; returns the
// byte after the value.
BYTE* PlaceItem(const StoredProperty& item, PropertyItem* record, BYTE* value) {
  // An item without bytes keeps a null value pointer, since no byte of the buffer belongs to it.
  // Otherwise the pointer is an address inside the caller's buffer: a buffer copied elsewhere
  // still points into the first one.
  PropertyItem out{item.id, static_cast<ULONG>(item.value.size()), item.type, nullptr};
  if (!item.value.empty()) {
    std::memcpy(value, item.value.data(), item.value.size());
    out.value = value;
  }
  std::memcpy(record, &out, sizeof out);
  return value + item.value.size();
}

// The image's own item store, so Set and Remove through it change the image. The result is null
// exactly when status is not Ok, which is why the callers test the pointer and then return status.
PropertyItems* ItemsOf(GpImage* image, Status& status) {
  const engine::FoundImage found = engine::FindImage(image);
  status = found.status;
  return status == Ok ? &found.record->bitmap->Properties() : nullptr;
}

}  // namespace

// The image is looked up before the other arguments are checked, here and in the calls below, so a
// bad image is reported ahead of a null pointer.
GpStatus GdipGetPropertyCount(GpImage* image, UINT* numOfProperty) {
  Status status = Ok;
  const PropertyItems* items = ItemsOf(image, status);
  if (items == nullptr) return status;
  if (numOfProperty == nullptr) return InvalidParameter;
  *numOfProperty = static_cast<UINT>(items->All().size());
  return Ok;
}

GpStatus GdipGetPropertyIdList(GpImage* image, UINT numOfProperty, PROPID* list) {
  Status status = Ok;
  const PropertyItems* items = ItemsOf(image, status);
  if (items == nullptr) return status;
  // The loop below writes one id for each stored item and has no bound of its own, so a count that
  // differs either way is refused first.
  if (list == nullptr || numOfProperty != items->All().size()) return InvalidParameter;
  for (const StoredProperty& item : items->All()) *list++ = item.id;
  return Ok;
}

GpStatus GdipGetPropertyItemSize(GpImage* image, PROPID propId, UINT* size) {
  Status status = Ok;
  const PropertyItems* items = ItemsOf(image, status);
  if (items == nullptr) return status;
  if (size == nullptr) return InvalidParameter;
  const StoredProperty* item = items->Find(propId);
  if (item == nullptr) return PropertyNotFound;
  UINT bytes = 0;
  // The size is that of the record and its value together, as the caller passes one buffer for
  // both.
  if (!BufferBytes(1, item->value.size(), bytes)) return ValueOverflow;
  *size = bytes;
  return Ok;
}

GpStatus GdipGetPropertyItem(GpImage* image, PROPID propId, UINT propSize, PropertyItem* buffer) {
  Status status = Ok;
  const PropertyItems* items = ItemsOf(image, status);
  if (items == nullptr) return status;
  if (buffer == nullptr) return InvalidParameter;
  const StoredProperty* item = items->Find(propId);
  if (item == nullptr) return PropertyNotFound;
  // A larger buffer is refused as well as a smaller one. PlaceItem does not check room, so this
  // test is what bounds its writes.
  if (propSize != sizeof(PropertyItem) + item->value.size()) return InvalidParameter;
  PlaceItem(*item, buffer, reinterpret_cast<BYTE*>(buffer) + sizeof(PropertyItem));
  return Ok;
}

GpStatus GdipGetPropertySize(GpImage* image, UINT* totalBufferSize, UINT* numProperties) {
  Status status = Ok;
  const PropertyItems* items = ItemsOf(image, status);
  if (items == nullptr) return status;
  if (totalBufferSize == nullptr || numProperties == nullptr) return InvalidParameter;
  UINT bytes = 0;
  // The sum comes first, so on ValueOverflow neither of the caller's numbers has been written.
  if (!BufferBytes(items->All(), bytes)) return ValueOverflow;
  *totalBufferSize = bytes;
  *numProperties = static_cast<UINT>(items->All().size());
  return Ok;
}

GpStatus GdipGetAllPropertyItems(GpImage* image, UINT totalBufferSize, UINT numProperties, PropertyItem* allItems) {
  Status status = Ok;
  const PropertyItems* items = ItemsOf(image, status);
  if (items == nullptr) return status;
  if (allItems == nullptr) return InvalidParameter;
  UINT bytes = 0;
  if (!BufferBytes(items->All(), bytes)) return ValueOverflow;
  if (numProperties != items->All().size() || totalBufferSize != bytes) return InvalidParameter;
  // All records come first, side by side, and the values follow the last one without gaps. With
  // records of 24 bytes and three values of 2, 0 and 5 bytes, the values start at offsets 72, 74
  // and 74 and end at 79, which is the total BufferBytes gives.
  BYTE* value = reinterpret_cast<BYTE*>(allItems + numProperties);
  PropertyItem* record = allItems;
  for (const StoredProperty& item : items->All()) value = PlaceItem(item, record++, value);
  return Ok;
}

GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item) {
  Status status = Ok;
  PropertyItems* items = ItemsOf(image, status);
  if (items == nullptr) return status;
  // The type is checked for every id, the crop origin included.
  if (item == nullptr || !IsKnownType(item->type)) return InvalidParameter;
  // A null value is accepted with length 0, and then an item with no bytes is set.
  if (item->length != 0 && item->value == nullptr) return InvalidParameter;
  // A crop's origin is a message to the engine, not metadata: it is not kept.
  if (item->id == PropertyTagCropOrigin) {
    // The decoder wants PropertyTagTypeLong and at least 8 bytes. Anything else ends here, with no
    // origin noted.
    const auto origin = DecodeCropOrigin(item->type, {static_cast<const BYTE*>(item->value), item->length});
    if (!origin) return InvalidParameter;
    // ItemsOf gave only the item store, but the origin is noted on the image's record, so that is
    // looked up here. The store stays untouched on this path.
    engine::ImageRecord* record = nullptr;
    if ((status = engine::Lookup(image, record)) != Ok) return status;
    engine::NoteCropOrigin(*record, *origin);
    return Ok;
  }
  try {
    // An exception must not leave the flat API, so running out of memory while the bytes are
    // stored becomes a status.
    items->Set(item->id, item->type, {static_cast<const BYTE*>(item->value), item->length});
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return Ok;
}

GpStatus GdipRemovePropertyItem(GpImage* image, PROPID propId) {
  Status status = Ok;
  PropertyItems* items = ItemsOf(image, status);
  if (items == nullptr) return status;
  return items->Remove(propId) ? Ok : PropertyNotFound;
}

}  // namespace Gdiplus::DllExports
