// Property items through the flat API and the Image class: records and
// values copied in and out, exact buffer sizes, order and replacement.
#include "EngineSession.h"

#include "gdiplus/Gdiplus.h"
#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/GpBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// The record borrows the vector's bytes, so the vector must outlive it and must not be resized
// meanwhile. An empty value becomes a null pointer with length 0.
PropertyItem Item(PROPID id, WORD type, std::vector<BYTE>& value) {
  return PropertyItem{id, static_cast<ULONG>(value.size()), type, value.empty() ? nullptr : value.data()};
}

// Copies the bytes out, so the result no longer depends on the buffer the item points into. The
// pointer of an empty item may be null and is not used.
std::vector<BYTE> ValueOf(const PropertyItem& item) {
  const BYTE* value = static_cast<const BYTE*>(item.value);
  return item.length == 0 ? std::vector<BYTE>{} : std::vector<BYTE>(value, value + item.length);
}

// A buffer aligned for records, of exactly size bytes.
std::vector<PropertyItem> RecordBuffer(UINT size) { return std::vector<PropertyItem>(size / sizeof(PropertyItem) + 1); }

class PropertyItemCalls : public gdiplus_test::WithEngine {
 protected:
  void SetUp() override { ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat32bppARGB, nullptr, &bitmap_), Ok); }
  void TearDown() override { GdipDisposeImage(bitmap_); }

  // Takes the value by copy so that literal lists can be passed; the copy lives until the call
  // returns, and the image keeps its own. A failed assertion here leaves only this helper, and the
  // test carries on.
  void Set(PROPID id, WORD type, std::vector<BYTE> value) {
    const PropertyItem item = Item(id, type, value);
    ASSERT_EQ(GdipSetPropertyItem(bitmap_, &item), Ok);
  }

  // Returns the ids in the order the image keeps them, which is what the tests on order compare.
  // The list is asked for with the count just reported, because another count is refused.
  std::vector<PROPID> Ids() {
    UINT count = 99;
    EXPECT_EQ(GdipGetPropertyCount(bitmap_, &count), Ok);
    std::vector<PROPID> ids(count);
    EXPECT_EQ(GdipGetPropertyIdList(bitmap_, count, ids.data()), Ok);
    return ids;
  }

  GpBitmap* bitmap_ = nullptr;
};

TEST_F(PropertyItemCalls, AnItemComesBackAsItsRecordFollowedByItsValue) {
  std::vector<BYTE> value = {6, 0};
  const PropertyItem in = Item(PropertyTagOrientation, PropertyTagTypeShort, value);
  ASSERT_EQ(GdipSetPropertyItem(bitmap_, &in), Ok);
  // Changing the source after the call would change the 6 checked at the end if the image had kept
  // the pointer.
  value[0] = 1;  // the image holds its own copy

  UINT size = 0;
  ASSERT_EQ(GdipGetPropertyItemSize(bitmap_, PropertyTagOrientation, &size), Ok);
  EXPECT_EQ(size, sizeof(PropertyItem) + 2);
  std::vector<PropertyItem> buffer = RecordBuffer(size);
  // The size must match exactly, so one byte more is refused just like one byte less. The buffer
  // is rounded up to two records and has room for either request.
  EXPECT_EQ(GdipGetPropertyItem(bitmap_, PropertyTagOrientation, size - 1, buffer.data()), InvalidParameter);
  EXPECT_EQ(GdipGetPropertyItem(bitmap_, PropertyTagOrientation, size + 1, buffer.data()), InvalidParameter);
  ASSERT_EQ(GdipGetPropertyItem(bitmap_, PropertyTagOrientation, size, buffer.data()), Ok);

  const PropertyItem& out = buffer[0];
  EXPECT_EQ(out.id, PropertyTagOrientation);
  EXPECT_EQ(out.type, PropertyTagTypeShort);
  EXPECT_EQ(out.length, 2u);
  // The value lies in the same buffer, directly behind the record. The item is therefore valid
  // only while the buffer lives, and a copied record still points into the original buffer.
  EXPECT_EQ(out.value, reinterpret_cast<BYTE*>(buffer.data()) + sizeof(PropertyItem));
  EXPECT_EQ(ValueOf(out), (std::vector<BYTE>{6, 0}));
}

TEST_F(PropertyItemCalls, SettingAnIdAgainReplacesItsValueInItsPlace) {
  Set(0x0001, PropertyTagTypeByte, {1});
  Set(PropertyTagICCProfile, PropertyTagTypeByte, {1, 2, 3});
  Set(0x00010005, PropertyTagTypeUndefined, {});
  // Type and length change along with the bytes: three bytes become one. The id keeps its middle
  // position, where removing and adding it again would have put it last.
  Set(PropertyTagICCProfile, PropertyTagTypeUndefined, {9});
  EXPECT_EQ(Ids(), (std::vector<PROPID>{0x0001, PropertyTagICCProfile, 0x00010005}));

  UINT size = 0;
  ASSERT_EQ(GdipGetPropertyItemSize(bitmap_, PropertyTagICCProfile, &size), Ok);
  std::vector<PropertyItem> buffer = RecordBuffer(size);
  ASSERT_EQ(GdipGetPropertyItem(bitmap_, PropertyTagICCProfile, size, buffer.data()), Ok);
  EXPECT_EQ(buffer[0].type, PropertyTagTypeUndefined);
  EXPECT_EQ(ValueOf(buffer[0]), (std::vector<BYTE>{9}));

  // Removal closes the gap and keeps the order of the others. A second removal finds nothing,
  // which has a status of its own.
  ASSERT_EQ(GdipRemovePropertyItem(bitmap_, 0x0001), Ok);
  EXPECT_EQ(Ids(), (std::vector<PROPID>{PropertyTagICCProfile, 0x00010005}));
  EXPECT_EQ(GdipRemovePropertyItem(bitmap_, 0x0001), PropertyNotFound);
}

TEST_F(PropertyItemCalls, AllItemsComeAsTheRecordsFollowedByTheValues) {
  // An empty value is placed between two others on purpose: it has to take up a record without
  // shifting the values that follow.
  Set(PropertyTagGamma, PropertyTagTypeRational, {1, 0, 0, 0, 2, 0, 0, 0});
  Set(PropertyTagComments, PropertyTagTypeUndefined, {});
  Set(PropertyTagDateTime, PropertyTagTypeASCII, {'x', 0});

  UINT total = 0;
  UINT count = 0;
  ASSERT_EQ(GdipGetPropertySize(bitmap_, &total, &count), Ok);
  ASSERT_EQ(count, 3u);
  // Three records and the bytes of the values, 8 + 0 + 2, with no padding counted between them.
  EXPECT_EQ(total, 3 * sizeof(PropertyItem) + 8 + 2);
  std::vector<PropertyItem> buffer = RecordBuffer(total);
  // Both numbers from GdipGetPropertySize have to be passed back unchanged; either one being off
  // by one is refused.
  EXPECT_EQ(GdipGetAllPropertyItems(bitmap_, total - 1, count, buffer.data()), InvalidParameter);
  EXPECT_EQ(GdipGetAllPropertyItems(bitmap_, total, count - 1, buffer.data()), InvalidParameter);
  ASSERT_EQ(GdipGetAllPropertyItems(bitmap_, total, count, buffer.data()), Ok);

  // The values start behind the last record, not behind each one as when items are read singly.
  const BYTE* values = reinterpret_cast<const BYTE*>(buffer.data() + 3);
  EXPECT_EQ(buffer[0].id, PropertyTagGamma);
  EXPECT_EQ(buffer[0].value, values);
  EXPECT_EQ(ValueOf(buffer[0]), (std::vector<BYTE>{1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(buffer[1].id, PropertyTagComments);
  EXPECT_EQ(buffer[1].length, 0u);
  // An empty item points nowhere, so a reader has to check the length before using the pointer.
  EXPECT_EQ(buffer[1].value, nullptr);
  EXPECT_EQ(buffer[2].id, PropertyTagDateTime);
  // The first value took 8 bytes and the empty one none, so the third starts at offset 8.
  EXPECT_EQ(buffer[2].value, values + 8);
  EXPECT_EQ(ValueOf(buffer[2]), (std::vector<BYTE>{'x', 0}));
}

TEST_F(PropertyItemCalls, MissingItemsBadRecordsAndNullPointersAreRefused) {
  UINT size = 0;
  EXPECT_EQ(GdipGetPropertyItemSize(bitmap_, PropertyTagOrientation, &size), PropertyNotFound);
  PropertyItem record{};
  // The buffer has the size of a bare record, yet the answer is PropertyNotFound: for an id that
  // is absent, the lookup decides the status.
  EXPECT_EQ(GdipGetPropertyItem(bitmap_, PropertyTagOrientation, sizeof record, &record), PropertyNotFound);

  std::vector<BYTE> value = {1};
  PropertyItem unknownType = Item(1, 8, value);
  EXPECT_EQ(GdipSetPropertyItem(bitmap_, &unknownType), InvalidParameter);
  // Claims 4 bytes but has no pointer to them. A null value is accepted only with length 0, as the
  // empty items of the other tests show.
  PropertyItem noValue{1, 4, PropertyTagTypeLong, nullptr};
  EXPECT_EQ(GdipSetPropertyItem(bitmap_, &noValue), InvalidParameter);
  EXPECT_EQ(GdipSetPropertyItem(bitmap_, nullptr), InvalidParameter);
  EXPECT_EQ(GdipGetPropertyCount(bitmap_, nullptr), InvalidParameter);
  // The bitmap is new and has no items, so asking for one id does not match the count and is
  // refused.
  EXPECT_EQ(GdipGetPropertyIdList(bitmap_, 1, &record.id), InvalidParameter);  // there are none
  EXPECT_EQ(GdipGetPropertySize(bitmap_, &size, nullptr), InvalidParameter);

  GpBitmap* disposed = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(1, 1, 0, PixelFormat32bppARGB, nullptr, &disposed), Ok);
  ASSERT_EQ(GdipDisposeImage(disposed), Ok);
  // The pointer is passed on purpose after disposal: the flat API has to recognise a disposed
  // image and answer with a status.
  EXPECT_EQ(GdipSetPropertyItem(disposed, &noValue), InvalidParameter);
  EXPECT_EQ(GdipGetPropertyCount(disposed, &size), InvalidParameter);
}

TEST_F(PropertyItemCalls, TheImageClassPassesItemsThrough) {
  const std::unique_ptr<Bitmap> bitmap(new Bitmap(2, 2, PixelFormat8bppIndexed));
  std::vector<BYTE> value = {3, 0};
  const PropertyItem in = Item(PropertyTagOrientation, PropertyTagTypeShort, value);
  ASSERT_EQ(bitmap->SetPropertyItem(&in), Ok);
  // The class returns counts and sizes directly instead of through a pointer, so a failure can
  // only be told from GetLastStatus.
  EXPECT_EQ(bitmap->GetPropertyCount(), 1u);

  const UINT size = bitmap->GetPropertyItemSize(PropertyTagOrientation);
  std::vector<PropertyItem> buffer = RecordBuffer(size);
  ASSERT_EQ(bitmap->GetPropertyItem(PropertyTagOrientation, size, buffer.data()), Ok);
  EXPECT_EQ(ValueOf(buffer[0]), value);

  // A missing item gives size 0, and the status is read straight afterwards, before another call
  // on the bitmap can replace it.
  EXPECT_EQ(bitmap->GetPropertyItemSize(PropertyTagICCProfile), 0u);
  EXPECT_EQ(bitmap->GetLastStatus(), PropertyNotFound);
  ASSERT_EQ(bitmap->RemovePropertyItem(PropertyTagOrientation), Ok);
  EXPECT_EQ(bitmap->GetPropertyCount(), 0u);
}

}  // namespace
