// The texts made from the format table: its lists, the filled help lines,
// and the desktop entry that the build configures from it.
#include "app/trim/FormatTexts.h"
#include "gdiplus/ImageFormats.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ListCase {
  std::vector<std::string_view> items;
  std::string_view text;
};

void PrintTo(const ListCase& value, std::ostream* out) { *out << value.text; }

class ListTextTest : public testing::TestWithParam<ListCase> {};

TEST_P(ListTextTest, JoinsTheLastTwoByTheConjunction) {
  EXPECT_EQ(image_formats::ListText(GetParam().items, "or"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Lists, ListTextTest,
                         testing::Values(ListCase{{}, ""}, ListCase{{"BMP"}, "BMP"},
                                         ListCase{{"BMP", "GIF"}, "BMP or GIF"},
                                         ListCase{{"BMP", "GIF", "PNG"}, "BMP, GIF or PNG"}));

struct FillCase {
  std::string_view text;
  std::size_t width;
  std::string_view lines;
};

void PrintTo(const FillCase& value, std::ostream* out) { *out << value.text << " at " << value.width; }

class FilledLinesTest : public testing::TestWithParam<FillCase> {};

TEST_P(FilledLinesTest, BreaksBeforeTheWordThatWouldPassTheWidth) {
  EXPECT_EQ(FilledLines(GetParam().text, GetParam().width), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Fills, FilledLinesTest,
                         testing::Values(FillCase{"", 10, ""}, FillCase{"one", 10, "one\n"},
                                         FillCase{"aa bb cc", 5, "aa bb\ncc\n"},  // a line of exactly the width
                                         FillCase{"aa bb cc", 4, "aa\nbb\ncc\n"},
                                         FillCase{"a overlong b", 4, "a\noverlong\nb\n"}));

TEST(FormatTexts, NameTheFormatsInTheTablesOrder) {
  EXPECT_EQ(FormatNamesText("and"), "BMP, GIF, PNG and JPEG");
  EXPECT_EQ(SelectedExtensionsText("or"), ".bmp, .gif, .png or .jpg");
}

// The build reads the table on its own; the entry must list the MIME type
// of every row, in the table's order.
TEST(FormatTexts, TheDesktopEntryOpensEveryFormatOfTheTable) {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(VORLANE_DESKTOP_ENTRY);
  std::istringstream entry(std::string(bytes.begin(), bytes.end()));
  std::string expected = "MimeType=";
  for (const image_formats::ImageFormat& format : image_formats::kImageFormats) {
    expected += std::string(format.mimeType) + ";";
  }
  std::vector<std::string> mimeLines;
  for (std::string line; std::getline(entry, line);) {
    if (line.starts_with("MimeType=")) mimeLines.push_back(line);
  }
  EXPECT_EQ(mimeLines, std::vector<std::string>{expected});
}

}  // namespace
