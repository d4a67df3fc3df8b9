/*
 * Pins down how DragQueryFileW answers count, length and copy queries on handles made from path
 * lists, and how the shell call counters advance. DropHandle finishes its handle at the end of the
 * scope, so the query tests release theirs even when an expectation fails. The copy tests run one
 * path against buffer sizes around its length. The counter test holds a bare handle instead,
 * because the moment of DragFinish is part of what it counts.
 */
#include "win32/Shell32.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Frees a drop handle made for a test.
struct DropHandle {
  explicit DropHandle(const std::vector<std::u16string>& paths) : handle(win32_port::MakeDropHandle(paths)) {}
  ~DropHandle() { DragFinish(handle); }
  DropHandle(const DropHandle&) = delete;
  DropHandle& operator=(const DropHandle&) = delete;
  HDROP handle;
};

// As an index, this value asks for the number of items instead of a path.
constexpr UINT kQueryCount = 0xFFFFFFFF;

TEST(Shell32Test, CountQueryGivesTheNumberOfItems) {
  const DropHandle none({});
  const DropHandle three({u"/a", u"/b", u"/c"});
  WCHAR buffer[4] = {};
  EXPECT_EQ(DragQueryFileW(none.handle, kQueryCount, nullptr, 0), 0u);
  EXPECT_EQ(DragQueryFileW(three.handle, kQueryCount, nullptr, 0), 3u);
  EXPECT_EQ(DragQueryFileW(three.handle, kQueryCount, buffer, 4), 3u);
  EXPECT_EQ(buffer[0], u'\0');
}

struct ReadCase {
  UINT size;
  UINT result;
  std::u16string copied;
};

void PrintTo(const ReadCase& read, std::ostream* out) { *out << "size " << read.size; }

class Shell32ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(Shell32ReadTest, CopiesWhatFitsWithANul) {
  const DropHandle drop({u"/first", u"/tmp/é.png"});
  const ReadCase& read = GetParam();
  // Exactly size units, with a guard unit after them that must stay.
  std::vector<WCHAR> buffer(read.size + 1, u'#');
  EXPECT_EQ(DragQueryFileW(drop.handle, 1, buffer.data(), read.size), read.result);
  // With size 0 there is no room even for the NUL, so the buffer holds just the guard and reading
  // it as a string would run past its end.
  if (read.size > 0) {
    EXPECT_EQ(std::u16string(buffer.data()), read.copied);
  }
  EXPECT_EQ(buffer[read.size], u'#');
}

// The path has 10 units, so 11 is the smallest size that takes it whole; size 10 leaves room for 9
// units and the NUL.
INSTANTIATE_TEST_SUITE_P(Sizes, Shell32ReadTest,
                         testing::Values(ReadCase{64, 10, u"/tmp/é.png"}, ReadCase{11, 10, u"/tmp/é.png"},
                                         ReadCase{10, 9, u"/tmp/é.pn"}, ReadCase{2, 1, u"/"}, ReadCase{1, 0, u""},
                                         ReadCase{0, 0, u""}),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                           return "Size" + std::to_string(info.param.size);
                         });

TEST(Shell32Test, NullBufferGivesTheLengthAndBadIndexesGiveZero) {
  const DropHandle drop({u"/first", u"/tmp/é.png"});
  WCHAR buffer[16] = {};
  EXPECT_EQ(DragQueryFileW(drop.handle, 0, nullptr, 0), 6u);
  // With a null buffer the size is ignored and the full length comes back, without the NUL.
  EXPECT_EQ(DragQueryFileW(drop.handle, 1, nullptr, 16), 10u);
  EXPECT_EQ(DragQueryFileW(drop.handle, 2, buffer, 16), 0u);
  EXPECT_EQ(DragQueryFileW(drop.handle, 2, nullptr, 0), 0u);
  EXPECT_EQ(DragQueryFileW(nullptr, kQueryCount, nullptr, 0), 0u);
}

TEST(Shell32Test, CountsTheCallsUntilReset) {
  // The counters are shared by all tests in the process, so earlier calls have to be cleared
  // first.
  win32_port::ResetShellCallCounts();
  HDROP drop = win32_port::MakeDropHandle({u"/a"});
  DragQueryFileW(drop, kQueryCount, nullptr, 0);
  DragQueryFileW(drop, 0, nullptr, 0);
  DragFinish(drop);
  win32_port::ShellCallCounts counts = win32_port::GetShellCallCounts();
  EXPECT_EQ(counts.dragQueryFile, 2);
  EXPECT_EQ(counts.dragFinish, 1);
  win32_port::ResetShellCallCounts();
  counts = win32_port::GetShellCallCounts();
  EXPECT_EQ(counts.dragQueryFile, 0);
  EXPECT_EQ(counts.dragFinish, 0);
}

}  // namespace
