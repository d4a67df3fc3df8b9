// Reading the local paths of a file drop out of its text/uri-list bytes.
#include "ui/qt/UriList.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using ui_qt::FileUriFromPath;
using ui_qt::LocalPathsFromUriList;

// Passed to the parser as this machine's own name. A row below spells it WorkStation and still
// expects a path, so the host comparison must ignore letter case.
constexpr const char* kHostName = "workstation";

struct UriListCase {
  const char* name;
  std::string uriList;
  std::vector<std::string> paths;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// UriListCase. A failing row then prints its name instead of its raw members.
void PrintTo(const UriListCase& uriListCase, std::ostream* out) { *out << uriListCase.name; }

class QtUriListTest : public testing::TestWithParam<UriListCase> {};

TEST_P(QtUriListTest, GivesTheLocalPathsInOrder) {
  EXPECT_EQ(LocalPathsFromUriList(GetParam().uriList, kHostName), GetParam().paths);
}

// Each name becomes part of a test name, so it must be unique and hold no spaces or punctuation.
// Escapes are decoded exactly once: %2523 turns into %23, not into a # sign. An escape without two
// hex digits stays as text, as in 100%.png, while a decoded NUL drops its whole entry but not the
// entries after it.
INSTANTIATE_TEST_SUITE_P(
    Lists, QtUriListTest,
    testing::Values(UriListCase{"OneFile", "file:///home/me/a.png\r\n", {"/home/me/a.png"}},
                    UriListCase{"OrderKeptCommentsAndBlankLinesSkipped",
                                "# dragged from the file manager\r\nfile:///b.bmp\r\n\r\nfile:///a.gif\r\n",
                                {"/b.bmp", "/a.gif"}},
                    UriListCase{"BareNewlinesAndNoFinalLineEnd", "file:///x.png\nfile:///y.png", {"/x.png", "/y.png"}},
                    UriListCase{"LocalHostNames",
                                "file://localhost/1.png\r\nFILE://LocalHost/2.png\r\nfile://WorkStation/3.png\r\n",
                                {"/1.png", "/2.png", "/3.png"}},
                    UriListCase{"SingleSlashForm", "file:/tmp/old style.jpg\r\n", {"/tmp/old style.jpg"}},
                    UriListCase{"PercentEncodedUtf8", "file:///%E5%9B%BE%20%2523.png\r\n", {"/\xE5\x9B\xBE %23.png"}},
                    UriListCase{"BytesThatAreNotUtf8", "file:///pics/%FF%fe.bmp\r\n", {"/pics/\xFF\xFE.bmp"}},
                    UriListCase{
                        "BrokenEscapesStayAsTheyAre", "file:///100%.png\r\nfile:///%zz%4\r\n", {"/100%.png", "/%zz%4"}},
                    UriListCase{"OtherHostsAndSchemesSkipped",
                                "file://fileserver/share/a.png\r\nhttps://example.org/b.png\r\nfile:///c.png\r\n",
                                {"/c.png"}},
                    UriListCase{"RelativeEmptyAndNulPathsSkipped",
                                "file:relative.png\r\nfile://\r\nfile:///a%00b.png\r\nfile:///ok.png\r\n",
                                {"/ok.png"}},
                    UriListCase{"NothingUsable", "# only a comment\r\n\r\n", {}}),
    [](const testing::TestParamInfo<UriListCase>& info) { return std::string(info.param.name); });

TEST(QtUriListTest, EncodedPathsReadBackByteForByte) {
  const std::vector<std::string> paths = {"/plain/a.png", "/with space/#hash?.bmp", "/100%/x.gif",
                                          "/\xE5\x9B\xBE/\xFF\x80.jpg", "/a+b=c&d;e.png"};
  for (const std::string& path : paths) {
    const std::string uri = FileUriFromPath(path);
    // The third slash is the path's own, after an empty host. That is why the reading below can
    // pass an empty host name.
    EXPECT_TRUE(uri.starts_with("file:///")) << uri;
    // Every byte in this set occurs in at least one of the paths, so each must have been escaped.
    // The percent sign is left out because the escapes themselves use it.
    EXPECT_EQ(uri.find_first_of(" #?&;=+\x80\xE5\xFF"), std::string::npos) << uri;
    EXPECT_EQ(LocalPathsFromUriList(uri, ""), std::vector<std::string>{path}) << uri;
  }
}

}  // namespace
