/*
 * Runs PathFindExtensionW over a table of paths and compares the text from the returned pointer to
 * the end of the string.
 */
#include "win32/Shlwapi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ExtensionCase {
  std::u16string path;
  std::u16string extension;
};

class PathFindExtensionTest : public testing::TestWithParam<ExtensionCase> {};

TEST_P(PathFindExtensionTest, FindsTheLastComponentsExtension) {
  const std::u16string& path = GetParam().path;
  LPCWSTR found = PathFindExtensionW(path.c_str());
  // The result must point into the caller's own string. With no extension it points at the
  // terminator, which is still within these bounds and reads as empty.
  ASSERT_GE(found, path.c_str());
  ASSERT_LE(found, path.c_str() + path.size());
  EXPECT_EQ(std::u16string(found), GetParam().extension);
}

// A dot before the last slash or backslash doesn't count. Rows are named by index because paths
// hold characters that test names can't.
INSTANTIATE_TEST_SUITE_P(Paths, PathFindExtensionTest,
                         testing::Values(ExtensionCase{u"/a/b/photo.JPG", u".JPG"}, ExtensionCase{u"*.JPEG", u".JPEG"},
                                         ExtensionCase{u"archive.png.zip", u".zip"},
                                         ExtensionCase{u"/pics.gif/photo", u""},
                                         ExtensionCase{u"D:\\pics.gif\\photo", u""}, ExtensionCase{u"noext", u""},
                                         ExtensionCase{u"trailing.", u"."}, ExtensionCase{u"", u""}),
                         [](const testing::TestParamInfo<ExtensionCase>& info) { return std::to_string(info.index); });

}  // namespace
