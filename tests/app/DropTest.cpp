// Dropping files on the main dialog: which paths are kept, the status line
// and the trim button.
#include "AppFixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using app_test::AppTest;
using app_test::SelectionOf;
using ui_port::HeadlessDialog;

// The status line expected while nothing is selected; it asks for images to be dropped here.
constexpr char16_t kNothingSelected[] = u"请把图片拖曳到此处：";

// One run of the dialog: the selection and status are those expected after the last drop, not
// after each one.
struct DropCase {
  const char* name;
  std::vector<std::vector<std::u16string>> drops;  // one after the other
  std::vector<std::u16string> selection;
  std::u16string status;
};

// GoogleTest calls this to show a case by its name in failure messages.
void PrintTo(const DropCase& value, std::ostream* out) { *out << value.name; }

class DropTest : public AppTest, public testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, KeepsTheImagePathsOfTheLatestDrop) {
  const DropCase& expected = GetParam();
  RunDialog([&](CQuenbyDlg& dialog, HeadlessDialog& window) {
    // All drops go to the same dialog, so a later one meets the selection an earlier one left.
    for (const auto& drop : expected.drops) window.DropFiles(drop);
    EXPECT_EQ(SelectionOf(dialog), expected.selection);
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), expected.status);
    // The trim button is enabled exactly when something is selected.
    EXPECT_EQ(window.IsEnabled(IDC_BUTTON_TRIM), !expected.selection.empty());
    window.PressEscape();
  });
  // Paths that are passed over raise no message box.
  EXPECT_TRUE(Boxes().empty());
}

// The /p and D: paths are never created, so these cases rest on the names alone. The last
// extension decides: archive.png.zip is passed over, and so are .jpeg and .tif. A drop of only
// such files empties the selection, whereas a drop of no files leaves it alone. One kept file is
// shown by the part after its last slash or backslash, several by their count. The lone surrogates
// in the last case must come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropTest,
    testing::Values(
        DropCase{"FourExtensionsInAnyCase",
                 {{u"/p/a.BMP", u"/p/b.txt", u"/p/c.Jpg", u"/p/d.gif", u"/p/e.pNg"}},
                 {u"/p/a.BMP", u"/p/c.Jpg", u"/p/d.gif", u"/p/e.pNg"},
                 u"已选择4张图片"},
        DropCase{"ThreeFiles",
                 {{u"/p/a.png", u"/p/b.png", u"/p/c.png"}},
                 {u"/p/a.png", u"/p/b.png", u"/p/c.png"},
                 u"已选择3张图片"},
        DropCase{"OtherExtensionsEmptyAnEarlierSelection",
                 {{u"/p/x.png"}, {u"/p/photo.jpeg", u"/p/photo.tif", u"/p/archive.png.zip", u"/p/none"}},
                 {},
                 kNothingSelected},
        DropCase{"ADotOnlyInAFolderName", {{u"D:\\pics.gif\\photo", u"/pics.gif/photo"}}, {}, kNothingSelected},
        DropCase{"OneFileShowsItsNameAfterBackslashes",
                 {{u"D:\\a\\b\\photo.png"}},
                 {u"D:\\a\\b\\photo.png"},
                 u"已选择图片：photo.png"},
        DropCase{
            "OneFileShowsItsNameAfterSlashes", {{u"/a/b/photo.png"}}, {u"/a/b/photo.png"}, u"已选择图片：photo.png"},
        DropCase{"ASecondDropReplacesTheFirst",
                 {{u"/p/a.png", u"/p/b.gif"}, {u"/q/c.jpg"}},
                 {u"/q/c.jpg"},
                 u"已选择图片：c.jpg"},
        DropCase{
            "TheSameFileInTwoDropsIsKeptOnce", {{u"/p/a.png"}, {u"/p/a.png"}}, {u"/p/a.png"}, u"已选择图片：a.png"},
        DropCase{"AnEmptyDropKeepsTheSelection", {{u"/p/a.png"}, {}}, {u"/p/a.png"}, u"已选择图片：a.png"},
        DropCase{"AFileNameThatIsNotUtf8",
                 {{u"/p/\xDCFF\xDCFE.png"}},
                 {u"/p/\xDCFF\xDCFE.png"},
                 u"已选择图片：\xDCFF\xDCFE.png"}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// Selection accepts the folder by its extension, so the refusal comes only with the click on trim.
// It is a user error: one box, the folder still in place and no log written.
TEST_F(AppTest, AFolderEndingInPngIsSelectedAndThenRefusedByTheTrim) {
  const std::filesystem::path folder = ImagePath("shots.png");
  std::filesystem::create_directory(folder);
  RunDialog([&](CQuenbyDlg& dialog, HeadlessDialog& window) {
    window.DropFiles({app_test::Wide(folder)});
    EXPECT_EQ(SelectionOf(dialog).size(), 1u);
    EXPECT_TRUE(window.IsEnabled(IDC_BUTTON_TRIM));
    window.Click(IDC_BUTTON_TRIM);
    window.PressEscape();
  });
  // The back end belongs to the fixture, so its recorded boxes can be read after the dialog is
  // gone.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"用户错误");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(std::filesystem::exists(ErrorLog()));
}

}  // namespace
