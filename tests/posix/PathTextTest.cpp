/*
 * Checks that path bytes become UTF-16 and come back without loss. Valid UTF-8 is decoded; a byte
 * outside any valid sequence becomes 0xDC00 plus its value, so 0xE9 gives 0xDCE9.
 */
#include "posix/PathText.h"

#include <gtest/gtest.h>

namespace {

using posix::PathBytesToWide;
using posix::WideToPathBytes;

struct PathCase {
  const char* name;
  std::string bytes;
  std::u16string wide;
};

class PathTextTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathTextTest, ConvertsBothWaysLosslessly) {
  const PathCase& c = GetParam();
  EXPECT_EQ(PathBytesToWide(c.bytes), c.wide);
  EXPECT_EQ(WideToPathBytes(c.wide), c.bytes);
}

// A malformed sequence is escaped byte by byte: ED A0 80 gives three units, not the surrogate it
// would encode. The names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Paths, PathTextTest,
                         testing::Values(PathCase{"Ascii", "/tmp/a.png", u"/tmp/a.png"},
                                         PathCase{"Chinese", "/图片/顶.jpg", u"/图片/顶.jpg"},
                                         PathCase{"Astral", "\xF0\x9F\x98\x80.gif", u"\U0001F600.gif"},
                                         PathCase{"LatinOneByte", "caf\xE9.bmp", u"caf\xDCE9.bmp"},
                                         PathCase{"LoneContinuation", "\x80", u"\xDC80"},
                                         PathCase{"Overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
                                         PathCase{"EncodedSurrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
                                         PathCase{"CutSequence", "a\xE4\xB8", u"a\xDCE4\xDCB8"}),
                         [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// Zero is left out because a POSIX path cannot hold it. In rising order no lead byte is followed
// by a continuation byte, so everything from 0x80 up is escaped.
TEST(PathTextTest, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(WideToPathBytes(PathBytesToWide(all)), all);
}

}  // namespace
