/*
 * Checks the UTF-16 string class: lengths in code units, number text, appending, cutting,
 * replacing and comparing. Copies share one buffer until one of them changes, so several tests
 * look at the untouched copy after changing the other. The last test copies one string on many
 * threads at once.
 */
#include "Base/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

namespace {

using Base_ns::String_cl;

TEST(StringTest, EmptyAndLiteral) {
  const String_cl empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.GetLength(), 0);
  // An empty string still gives a pointer to a terminator, so callers can read it without a null
  // check.
  EXPECT_EQ(empty.GetString()[0], u'\0');
  const String_cl text(u"已选择图片：");
  EXPECT_EQ(text.GetLength(), 6);
  EXPECT_EQ(text, u"已选择图片：");
  EXPECT_EQ(String_cl(u"\U0001F600").GetLength(), 2);  // UTF-16 units
}

// INT_MIN is the edge case: its positive value does not fit in an int, so simple negation would
// overflow.
TEST(StringTest, DecimalTextAsPercentD) {
  EXPECT_EQ(String_cl::FromInt(0), u"0");
  EXPECT_EQ(String_cl::FromInt(-1201), u"-1201");
  EXPECT_EQ(String_cl::FromInt(INT_MIN), u"-2147483648");
  EXPECT_EQ(String_cl::FromInt(INT_MAX), u"2147483647");
}

TEST(StringTest, AppendsChain) {
  String_cl text(u"已选择");
  text.Append(3).Append(u"张图片").Append(String_cl(u"!"));
  EXPECT_EQ(text, u"已选择3张图片!");
  String_cl self(u"ab");
  // The source is the string's own buffer, once as an object and once as a raw pointer, so that
  // buffer must stay readable while the longer text is built. The first call makes "abab" and the
  // second doubles it.
  self.Append(self).Append(self.GetString());
  EXPECT_EQ(self, u"abababab");
}

TEST(StringTest, CopiesShareUntilOneChanges) {
  String_cl original(u"photo.png");
  String_cl copy = original;
  // Compares the two pointers, not the characters.
  EXPECT_EQ(copy.GetString(), original.GetString());  // one shared buffer
  copy.Append(u".bak");
  EXPECT_EQ(original, u"photo.png");
  EXPECT_EQ(copy, u"photo.png.bak");
  String_cl moved = std::move(copy);
  EXPECT_EQ(moved, u"photo.png.bak");
}

// Zero and negative counts give an empty string, and a count above the length of 14 gives the
// whole text.
TEST(StringTest, RightPart) {
  const String_cl path(u"D:\\a\\photo.png");
  EXPECT_EQ(path.Right(9), u"photo.png");
  EXPECT_EQ(path.Right(0), u"");
  EXPECT_EQ(path.Right(-3), u"");
  EXPECT_EQ(path.Right(100), path);
}

TEST(StringTest, ReplacesEveryOccurrence) {
  String_cl remark(u"a\r\nb\r\n\r\nc\nd");
  // The new text contains the searched one, so the search must go on behind what was inserted;
  // starting over would never end. The lone LF is not counted.
  EXPECT_EQ(remark.Replace(u"\r\n", u"\r\n  "), 3);
  EXPECT_EQ(remark, u"a\r\n  b\r\n  \r\n  c\nd");
  String_cl shared = remark;
  EXPECT_EQ(shared.Replace(u"x", u"y"), 0);
  // An empty search text matches nowhere and returns 0.
  EXPECT_EQ(shared.Replace(u"", u"y"), 0);
  EXPECT_EQ(shared.Replace(u"\r\n  ", u""), 3);
  EXPECT_EQ(shared, u"abc\nd");
  EXPECT_EQ(remark, u"a\r\n  b\r\n  \r\n  c\nd");
}

TEST(StringTest, ComparesByUnits) {
  EXPECT_EQ(String_cl(u"a").Compare(String_cl(u"b")) < 0, true);
  EXPECT_EQ(String_cl(u"b").Compare(String_cl(u"b")), 0);
  EXPECT_FALSE(String_cl(u"png") == u"PNG");
}

TEST(StringTest, SharedBuffersSurviveCopiesOnManyThreads) {
  const String_cl shared(u"shared text");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 10000; ++i) {
        // Eight threads take and drop references to one buffer 80000 times in total, which goes
        // wrong if the count is not kept atomically. Each hundredth copy is also changed and must
        // split off without touching the shared text.
        String_cl copy = shared;
        if (i % 100 == 0) copy.Append(i);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared, u"shared text");
}

}  // namespace
