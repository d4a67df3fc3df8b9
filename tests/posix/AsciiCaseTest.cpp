#include "posix/AsciiCase.h"

#include <gtest/gtest.h>

namespace {

using posix::EqualIgnoringAsciiCase;

// Only A to Z fold: letters outside ASCII keep their case, as they do in
// the POSIX locale, and a longer text is never equal to its start.
TEST(AsciiCase, FoldsOnlyTheLettersAToZ) {
  EXPECT_TRUE(EqualIgnoringAsciiCase("File:", "file:"));
  EXPECT_TRUE(EqualIgnoringAsciiCase(u"JPG", u"jpg"));
  EXPECT_TRUE(EqualIgnoringAsciiCase(u"@[`{", u"@[`{"));
  EXPECT_FALSE(EqualIgnoringAsciiCase(u"@[", u"`{"));  // the units just before A and after Z, and 32 above them
  EXPECT_FALSE(EqualIgnoringAsciiCase(u"\u00C9", u"\u00E9"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("caf\xC3\x89", "caf\xC3\xA9"));
  EXPECT_FALSE(EqualIgnoringAsciiCase(u"jpeg", u"jpg"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("localhost", "localhost."));
}

}  // namespace
