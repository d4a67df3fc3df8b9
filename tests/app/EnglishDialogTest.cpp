// The dialog under an English locale: its texts, its boxes and its layout
// come from the English catalogue, and the error log keeps the system's
// own texts. The locale is set before anything reads the catalogue, which
// happens once a process, so these cases run in an executable of their own.
#include "AppFixture.h"
#include "ImageFiles.h"

#include "app/QuenbyDialogTemplate.h"
#include "win32/WindowStyles.h"

#include <cstdlib>
#include <filesystem>

namespace {

using app_test::AppTest;
using app_test::Wide;
using ui_port::HeadlessDialog;

// Set during static initialisation, so it takes effect before main runs a case. The last argument
// 1 replaces an LC_ALL inherited from the shell, and LC_ALL outranks LANG and the single LC_
// variables.
const bool kEnglishLocale = [] {
  ::setenv("LC_ALL", "en_GB.UTF-8", 1);  // NOLINT(concurrency-mt-unsafe): before main, one thread
  return true;
}();

class EnglishDialogTest : public AppTest {};

TEST_F(EnglishDialogTest, ShowsTheEnglishTexts) {
  ASSERT_TRUE(kEnglishLocale);
  const std::filesystem::path one = Image("one.png", 8, 8);
  const std::filesystem::path two = Image("two.png", 8, 8);
  RunDialog([&](CQuenbyDlg&, HeadlessDialog& window) {
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"Drop pictures here:");
    EXPECT_EQ(window.Text(IDC_BUTTON_TRIM), u"Trim");
    window.DropFiles({Wide(one)});
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"Picture selected: one.png");
    // A drop replaces the selection: one.png is already selected, yet the count is 2, not 3.
    window.DropFiles({Wide(one), Wide(two)});
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"2 pictures selected");
    window.PressEscape();
  });
}

// The margin typed for the first batch stays in its field and serves the second too: a.png is cut
// again, from 19 rows to 18, before the path without a file stops the batch. The 1 counts that
// batch alone.
TEST_F(EnglishDialogTest, TellsTheBatchResultInEnglish) {
  const std::filesystem::path a = Image("a.png", 30, 20);
  const std::filesystem::path b = Image("b.png", 30, 20);
  const std::filesystem::path missing = ImagePath("missing.png");
  RunDialog([&](CQuenbyDlg&, HeadlessDialog& window) {
    window.DropFiles({Wide(a), Wide(b)});
    window.Type(IDC_EDIT_TOP, u"1");
    window.Click(IDC_BUTTON_TRIM);
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"2 pictures trimmed");
    window.DropFiles({Wide(a), Wide(missing)});
    window.Click(IDC_BUTTON_TRIM);
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"1 pictures trimmed, stopped by an error at: missing.png");
    window.PressEscape();
  });
}

TEST_F(EnglishDialogTest, LabelsGetRoomFromTheirFields) {
  std::vector<std::u16string> labels;
  const auto controls = QuenbyDialogTemplate().controls;
  for (const ui_port::ControlTemplate& label : controls) {
    if (label.id != IDC_STATIC) continue;
    labels.emplace_back(label.text);
    for (const ui_port::ControlTemplate& field : controls) {
      // Fields belong to a label's row when their y differs by at most 4. A label at x 10 with cx
      // 20 then needs the field to start at 30 or later, or to end by 10.
      if (field.controlClass != ui_port::ControlClass::Edit || std::abs(field.y - label.y) > 4) continue;
      EXPECT_TRUE(field.x >= label.x + label.cx || field.x + field.cx <= label.x) << "label and field overlap";
    }
    // Four horizontal dialog units are an average character's width, so the 6 letters of "Bottom"
    // need at least 24.
    EXPECT_GE(label.cx, 4 * static_cast<int>(label.text.size())) << "label too narrow";
  }
  EXPECT_EQ(labels, (std::vector<std::u16string>{u"Top", u"Bottom", u"Left", u"Right"}));
  // The fields keep their right edges, so the dialog's outline stays.
  for (const ui_port::ControlTemplate& field : controls) {
    // Room for a longer label comes off the field's left side: a field moved to x 50 must be 31
    // wide to end at 81.
    if (field.id == IDC_EDIT_TOP || field.id == IDC_EDIT_LEFT) {
      EXPECT_EQ(field.x + field.cx, 81);
    } else if (field.id == IDC_EDIT_BOTTOM || field.id == IDC_EDIT_RIGHT) {
      EXPECT_EQ(field.x + field.cx, 158);
    }
  }
}

// Top margin 9 on a picture 4 rows high puts the rectangle's top at 9 and its bottom at 4, which
// is a system error. The missing file then gives a user error, with the 9 still in the field.
TEST_F(EnglishDialogTest, ErrorBoxesAreEnglishAndTheLogKeepsItsOwnTexts) {
  const std::filesystem::path small = Image("small.png", 4, 4);
  const std::filesystem::path missing = ImagePath("missing.png");
  RunDialog([&](CQuenbyDlg&, HeadlessDialog& window) {
    window.DropFiles({Wide(small)});
    window.Type(IDC_EDIT_TOP, u"9");
    window.Click(IDC_BUTTON_TRIM);
    window.DropFiles({Wide(missing)});
    window.Click(IDC_BUTTON_TRIM);
    window.PressEscape();
  });
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].caption, u"System error");
  EXPECT_EQ(Boxes()[0].text, u"A serious error occurred. The log holds the details.");
  EXPECT_EQ(Boxes()[1].caption, u"User error");
  EXPECT_EQ(Boxes()[1].text, u"There is no image file.\r\n" + Wide(missing));
  EXPECT_NE(ErrorLogText().find(u"信息:    裁剪区域设置不正确。\r\n"), std::u16string::npos);
}

}  // namespace
