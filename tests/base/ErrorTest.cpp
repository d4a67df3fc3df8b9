/*
 * Checks what an error holds from the moment it is built: the message looked up by code, the file
 * name cut from a path, the time stamp and the kind. The fixture replaces the local time with a
 * clock that the tests set through a global, so a stamp can be compared exactly. Copies and thrown
 * errors are then checked to keep those values and to be caught through the common base class.
 */
#include "Base/Error.h"

#include "support/ScopedWin32Seams.h"

#include <gtest/gtest.h>

namespace {

using Base_ns::Error_cl;
using Base_ns::ErrorItem_cl;
using Base_ns::String_cl;
using Base_ns::SysError_cl;
using Base_ns::UserError_cl;

// Code 21 stands twice on purpose: the lookup must stop at the first entry, so the third text must
// not be returned.
const ErrorItem_cl kTable[] = {
    {21, u"内存不足。"},
    {22, u"没有定义复制函数。"},
    {21, u"second entry with code 21"},
};

// Shared by the tests and not reset by the fixture; a test that checks a time stamp sets it first.
SYSTEMTIME clockNow{2013, 5, 2, 7, 9, 3, 12, 45};
SYSTEMTIME ReadClock() { return clockNow; }

class ErrorTest : public testing::Test {
 protected:
  test_support::ScopedLocalTime clock_{&ReadClock};
};

// The default count of 3 covers the whole table; a smaller one hides the entries behind it.
SysError_cl MakeSys(int code, int count = 3, const String_cl& path = u"Common\\Tools\\v1.2.0\\Container\\List") {
  return SysError_cl(1201, path, u"List_tl", code, kTable, count, u"");
}

// A count of zero or below finds nothing instead of reading the table, and an unknown code gets
// the fallback text. Code 22 sits at index 1, so a count of 1 hides it.
TEST_F(ErrorTest, LooksUpTheFirstEntryOrFallsBack) {
  EXPECT_EQ(MakeSys(21).GetMessage(), u"内存不足。");
  EXPECT_EQ(MakeSys(22).GetMessage(), u"没有定义复制函数。");
  for (const int count : {0, -1}) EXPECT_EQ(MakeSys(21, count).GetMessage(), u"Unexpected Error.");
  EXPECT_EQ(MakeSys(99).GetMessage(), u"Unexpected Error.");
  EXPECT_EQ(MakeSys(22, 1).GetMessage(), u"Unexpected Error.");  // beyond count
}

struct CutCase {
  std::u16string path;
  std::u16string fileName;
};

class FileNameCutTest : public ErrorTest, public testing::WithParamInterface<CutCase> {};

TEST_P(FileNameCutTest, KeepsWhatFollowsTheLastSeparator) {
  EXPECT_EQ(MakeSys(21, 3, String_cl(GetParam().path)).GetFileName().View(), GetParam().fileName);
}

// Both kinds of slash separate, and the last of either kind decides: "a/b\DragInfo" gives
// "DragInfo". A path without a separator is kept whole, and one that ends in a separator gives an
// empty name. Cases are named by index because paths hold characters that test names may not.
INSTANTIATE_TEST_SUITE_P(Paths, FileNameCutTest,
                         testing::Values(CutCase{u"Common\\Tools\\v1.2.0\\Draw\\Image", u"Image"},
                                         CutCase{u"C:\\src\\mixed/List", u"List"},
                                         CutCase{u"a/b\\DragInfo", u"DragInfo"}, CutCase{u"Image", u"Image"},
                                         CutCase{u"Common\\Tools\\", u""}, CutCase{u"", u""}),
                         [](const testing::TestParamInfo<CutCase>& info) { return std::to_string(info.index); });

// The single digits would show up as "01" or "006" if fields were padded. The weekday, 5 in each
// of the first two clocks, is not part of the stamp.
TEST_F(ErrorTest, StampsTheLocalTimeWithoutPadding) {
  clockNow = SYSTEMTIME{2009, 1, 5, 2, 3, 4, 5, 6};
  EXPECT_EQ(MakeSys(21).GetTimeStamp(), u"2009-1-2 3:4:5:6");
  clockNow = SYSTEMTIME{2010, 12, 5, 31, 23, 59, 59, 999};
  EXPECT_EQ(MakeSys(21).GetTimeStamp(), u"2010-12-31 23:59:59:999");
  clockNow = SYSTEMTIME{2013, 5, 2, 7, 9, 3, 12, 45};
  EXPECT_EQ(MakeSys(21).GetTimeStamp(), u"2013-5-7 9:3:12:45");
}

TEST_F(ErrorTest, CopiesKeepTheTimeStampAndTheirKind) {
  clockNow = SYSTEMTIME{2009, 1, 5, 2, 3, 4, 5, 6};
  const SysError_cl original = MakeSys(21);
  // Moves the clock between building and copying: a copy that read the time anew would show
  // 2011-2-3 4:5:6:7.
  clockNow = SYSTEMTIME{2011, 2, 5, 3, 4, 5, 6, 7};
  const SysError_cl copy(original);
  EXPECT_EQ(copy.GetTimeStamp(), u"2009-1-2 3:4:5:6");
  EXPECT_EQ(copy.GetLine(), 1201);
  EXPECT_EQ(copy.GetClassName(), u"List_tl");
  EXPECT_TRUE(copy.GetReason().IsEmpty());
  const UserError_cl user(7, u"x", u"", 21, kTable, 3, u"/p.png", u"truncated image data");
  const UserError_cl userCopy(user);
  EXPECT_EQ(userCopy.IsSystemError(), 0);
  EXPECT_EQ(userCopy.GetRemark(), u"/p.png");
  EXPECT_EQ(userCopy.GetReason(), u"truncated image data");
}

TEST_F(ErrorTest, ThrownErrorsAreCaughtAsErrorCl) {
  int kinds = 0;
  try {
    throw MakeSys(21);
  } catch (const Error_cl& error) {
    kinds += error.IsSystemError() * 10;
  }
  try {
    throw UserError_cl(3, u"Image", u"Image_cl", 22, kTable, 3, u"");
  } catch (const Error_cl& error) {
    kinds += error.IsSystemError() + 1;
  }
  // The system error adds 1 * 10 and the user error 0 + 1, so 11 means that both handlers ran and
  // each saw the right kind.
  EXPECT_EQ(kinds, 11);
}

}  // namespace
