// The trim button on real files: the rectangle, errors and what they leave
// behind, the GDI+ start-up per file.
#include "AppFixture.h"
#include "ImageFiles.h"
#include "app/trim/TrimImages.h"

#include "Draw/Image.h"
#include "gdiplus/EngineStats.h"
#include "posix/PathText.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using app_test::AppTest;
using app_test::ImageContent;
using app_test::PatternPixel;
using app_test::ReadImage;
using app_test::Wide;
using test_support::ReadFileBytes;
using ui_port::HeadlessDialog;

// Margins as the text a user enters, not as numbers, so that empty, non-numeric and oversized
// input can be tested. The order top, bottom, left, right is also that of the numbers given to
// TrimRectangle.
struct Margins {
  const char16_t* top;
  const char16_t* bottom;
  const char16_t* left;
  const char16_t* right;
};

// Enters the text through the keyboard path, which lets digits through and drops a minus sign; a
// negative margin has to be pasted instead.
void TypeMargins(HeadlessDialog& window, const Margins& margins) {
  window.Type(IDC_EDIT_TOP, margins.top);
  window.Type(IDC_EDIT_BOTTOM, margins.bottom);
  window.Type(IDC_EDIT_LEFT, margins.left);
  window.Type(IDC_EDIT_RIGHT, margins.right);
}

class TrimTest : public AppTest {
 protected:
  // Drops the files, types the margins, presses the trim button presses
  // times, then closes the dialog.
  void Trim(const std::vector<std::filesystem::path>& files, const Margins& margins, int presses = 1) {
    RunDialog([&](CQuenbyDlg&, HeadlessDialog& window) {
      window.DropFiles(Wide(files));
      TypeMargins(window, margins);
      // Selection and margins survive a batch, so each further press cuts the same margins off the
      // files the press before has written.
      for (int i = 0; i < presses; ++i) window.Click(IDC_BUTTON_TRIM);
      window.PressEscape();
    });
  }
};

// Margins that come to 0 (empty, 0, or text that does not convert, which
// reads as 0) cut nothing: every file is read, none is written, so each
// stays byte for byte and time for time as it was.
class NothingToCut : public TrimTest, public testing::WithParamInterface<Margins> {};

TEST_P(NothingToCut, LeavesEveryFileAsItWas) {
  // One file of each format, each with its own size. A needless save could alter the bytes, above
  // all of the JPEG, whose encoding is lossy.
  const std::vector<std::filesystem::path> files = {Image("a.bmp", 30, 20), Image("b.png", 31, 21),
                                                    Image("c.jpg", 32, 22), Image("d.gif", 33, 23)};
  std::vector<std::vector<unsigned char>> bytes;
  std::vector<std::filesystem::file_time_type> times;
  for (const auto& file : files) {
    // An hour back, so that a rewrite during the test shows in the time even where the file
    // system's clock is coarse.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    bytes.push_back(ReadFileBytes(file));
    // Read back instead of keeping the value set above, because the file system may store it with
    // less precision.
    times.push_back(std::filesystem::last_write_time(file));
  }
  Trim(files, GetParam());
  EXPECT_TRUE(Boxes().empty());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(ReadFileBytes(files[i]), bytes[i]) << files[i];
    EXPECT_EQ(std::filesystem::last_write_time(files[i]), times[i]) << files[i];
  }
}

// "abc" and "-0" lose their non-digits at the keyboard. 123456789012 is all digits but exceeds
// 2147483647, the largest 32-bit int, and so reads as 0; a clipped or wrapped value would cut or
// raise an error box.
INSTANTIATE_TEST_SUITE_P(Margins, NothingToCut,
                         testing::Values(Margins{u"", u"", u"", u""}, Margins{u"0", u"0", u"0", u"0"},
                                         Margins{u"abc", u"", u"0", u""}, Margins{u"123456789012", u"", u"", u"-0"}));

// The unreadable file comes second and no margin is set, so the box can appear only if the batch
// goes on to load files it has nothing to cut from.
TEST_F(TrimTest, NothingToCutStillReadsEveryFile) {
  const std::filesystem::path damaged = temp / "damaged.png";
  test_support::WriteFileText(damaged, "not a picture");
  Trim({Image("a.bmp", 30, 20), damaged}, {u"", u"", u"", u""});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"用户错误");
  EXPECT_EQ(ReadFileBytes(damaged),
            std::vector<unsigned char>({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));
}

// From 100 by 80 the rectangle runs from (5, 10) to (85, 60), its right and bottom edges
// exclusive, which leaves 80 by 50. The last pixel (79, 49) therefore comes from (84, 59). PNG and
// BMP are used because both keep exact colours.
TEST_F(TrimTest, TheMarginsCutTheirRectangleOut) {
  const auto png = Image("photo.png", 100, 80);
  const auto bmp = Image("photo.bmp", 100, 80);
  Trim({png, bmp}, {u"10", u"20", u"5", u"15"});
  EXPECT_TRUE(Boxes().empty());
  for (const auto& file : {png, bmp}) {
    const ImageContent content = ReadImage(file);
    // The size and pixel checks are assertions because At finds a pixel by the width and throws
    // when the index is past the end.
    ASSERT_EQ(content.width, 80) << file;
    ASSERT_EQ(content.height, 50) << file;
    ASSERT_FALSE(content.pixels.empty()) << file;
    EXPECT_EQ(content.At(0, 0), PatternPixel(5, 10)) << file;
    EXPECT_EQ(content.At(79, 49), PatternPixel(84, 59)) << file;
  }
}

// Two presses take 20 by 10 to 18 by 8 and then to 16 by 6, so the corner pixel comes from (2, 2)
// of the first picture.
TEST_F(TrimTest, APressAfterATrimTrimsAgain) {
  const auto file = Image("a.png", 20, 10);
  Trim({file}, {u"1", u"1", u"1", u"1"}, 2);
  const ImageContent content = ReadImage(file);
  EXPECT_EQ(content.width, 16);
  EXPECT_EQ(content.height, 6);
  EXPECT_EQ(content.At(0, 0), PatternPixel(2, 2));
}

TEST_F(TrimTest, APastedNegativeMarginAddsATransparentBorder) {
  const auto file = Image("a.png", 10, 6);
  RunDialog([&](CQuenbyDlg&, HeadlessDialog& window) {
    window.DropFiles({Wide(file)});
    window.Type(IDC_EDIT_LEFT, u"-2");
    EXPECT_EQ(window.Text(IDC_EDIT_LEFT), u"2") << "the keyboard gives digits only";
    // Without this the "2" just typed would still be in the field when the text is pasted.
    window.ClearField(IDC_EDIT_LEFT);
    window.Paste(IDC_EDIT_LEFT, u"-2");
    window.Click(IDC_BUTTON_TRIM);
    window.PressEscape();
  });
  EXPECT_TRUE(Boxes().empty());
  const ImageContent content = ReadImage(file);
  ASSERT_EQ(content.width, 12);
  ASSERT_EQ(content.height, 6);
  // Left margin -2 starts the rectangle two columns outside the picture, from -2 to 10. Columns 0
  // and 1 have alpha 0, the top byte of an ARGB value, and old column 0 moves to column 2.
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(content.At(0, y) >> 24, 0u);
    EXPECT_EQ(content.At(1, y) >> 24, 0u);
    EXPECT_EQ(content.At(2, y), PatternPixel(0, y));
  }
}

// Left and right take 40 columns together. The first picture keeps 20 of its 60, the second has
// exactly 40 and keeps none, so the batch stops there and the third is not reached.
TEST_F(TrimTest, MarginsThatLeaveNoPixelsAreASystemErrorForThatFile) {
  const auto wide = Image("a.png", 60, 30);
  const auto exact = Image("b.png", 40, 30);
  const auto later = Image("c.png", 60, 30);
  const auto exactBefore = ReadFileBytes(exact);
  const auto laterBefore = ReadFileBytes(later);
  // Kept outside the driver because the boxes are checked after the dialog has closed, and the
  // owner must be this window.
  HWND dialogWindow = nullptr;
  RunDialog([&](CQuenbyDlg&, HeadlessDialog& window) {
    dialogWindow = window.Handle();
    window.DropFiles(Wide({wide, exact, later}));
    TypeMargins(window, {u"", u"", u"20", u"20"});
    window.Click(IDC_BUTTON_TRIM);
    EXPECT_TRUE(window.IsEnabled(IDC_BUTTON_TRIM));
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"已裁剪1张图片，出错停止于：b.png");
    window.PressEscape();
  });

  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].owner, dialogWindow);
  EXPECT_EQ(Boxes()[0].text, u"出现严重错误，详细信息请看日志。");
  EXPECT_EQ(Boxes()[0].caption, u"系统错误");
  EXPECT_EQ(Boxes()[0].style, 0u);

  const std::u16string log = ErrorLogText();
  EXPECT_NE(log.find(u"信息:    裁剪区域设置不正确。"), std::u16string::npos);
  EXPECT_NE(log.find(u"类名:    Image_cl"), std::u16string::npos);

  EXPECT_EQ(ReadImage(wide).width, 20);
  EXPECT_EQ(ReadFileBytes(exact), exactBefore);
  EXPECT_EQ(ReadFileBytes(later), laterBefore);
}

TEST_F(TrimTest, AnErrorOnTheThirdOfFiveFilesStopsTheBatchThere) {
  std::vector<std::filesystem::path> files = {Image("1.png", 50, 40), Image("2.bmp", 50, 40), ImagePath("3.png"),
                                              Image("4.png", 50, 40), Image("5.gif", 50, 40)};
  test_support::WriteFileText(files[2], "no image in here");
  std::vector<std::vector<unsigned char>> untouched;
  // Starts at the failing file itself, which must not be altered either. Entry 0 belongs to
  // files[2], hence the i - 2 in the comparison below.
  for (std::size_t i = 2; i < files.size(); ++i) untouched.push_back(ReadFileBytes(files[i]));

  RunDialog([&](CQuenbyDlg& dialog, HeadlessDialog& window) {
    window.DropFiles(Wide(files));
    TypeMargins(window, {u"1", u"", u"", u""});
    window.Click(IDC_BUTTON_TRIM);
    // An error does not shorten the selection: the two files already trimmed stay in it, so
    // another press would cut them again.
    EXPECT_EQ(dialog.GetSelection().size(), 5u);
    EXPECT_TRUE(window.IsEnabled(IDC_BUTTON_TRIM));
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"已裁剪2张图片，出错停止于：3.png");
    EXPECT_EQ(window.ToolTip(IDC_STATUS_TEXT), Wide(files[2])) << "the tip shows the whole path";
    window.PressEscape();
  });

  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"用户错误");
  EXPECT_NE(Boxes()[0].text.find(Wide(files[2])), std::u16string::npos) << "the path is the remark";
  EXPECT_EQ(ReadImage(files[0]).height, 39);
  EXPECT_EQ(ReadImage(files[1]).height, 39);
  for (std::size_t i = 2; i < files.size(); ++i) {
    EXPECT_EQ(ReadFileBytes(files[i]), untouched[i - 2]) << files[i];
  }
  EXPECT_FALSE(std::filesystem::exists(ErrorLog())) << "a user error is not logged";
}

// The result stays until it no longer tells what a click would do: new
// margins or a new selection.
TEST_F(TrimTest, TheStatusLineTellsTheResultUntilAMarginIsEditedOrTheSelectionChanges) {
  const std::vector<std::filesystem::path> files = {Image("a.png", 30, 20), Image("b.png", 30, 20)};
  const auto other = Image("c.png", 30, 20);
  RunDialog([&](CQuenbyDlg& dialog, HeadlessDialog& window) {
    window.DropFiles(Wide(files));
    window.Type(IDC_EDIT_TOP, u"1");
    window.Click(IDC_BUTTON_TRIM);
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"已裁剪2张图片");
    EXPECT_EQ(window.ToolTip(IDC_STATUS_TEXT), u"");
    EXPECT_EQ(dialog.GetSelection().size(), 2u);
    // Editing a margin, even without a click, brings back the selection text; the margin typed
    // earlier stays in force.
    window.Type(IDC_EDIT_BOTTOM, u"2");
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"已选择2张图片");

    window.Click(IDC_BUTTON_TRIM);
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"已裁剪2张图片") << "the second batch";
    window.ClearField(IDC_EDIT_TOP);
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"已选择2张图片");

    window.Click(IDC_BUTTON_TRIM);
    window.DropFiles({Wide(other)});
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"已选择图片：c.png");
    window.PressEscape();
  });
  EXPECT_TRUE(Boxes().empty());
  // The three batches cut top 1, then top 1 and bottom 2, then bottom 2 alone, which leaves 14
  // rows. The other picture is dropped after the last click and keeps its 20.
  EXPECT_EQ(ReadImage(files[0]).height, 20 - 1 - 3 - 2);
  EXPECT_EQ(ReadImage(other).height, 20);
}

// The bytes FF and FE cannot occur in UTF-8. Each becomes a lone surrogate, DC00 plus the byte, so
// the wide text can be turned back into the same bytes and the save reaches the same file.
TEST_F(TrimTest, AFileWhoseNameIsNotUtf8IsTrimmedInPlace) {
  const std::filesystem::path file = temp / "images" / std::string("\xFF\xFE.png");
  app_test::WriteImage(file, 12, 8);
  RunDialog([&](CQuenbyDlg&, HeadlessDialog& window) {
    window.DropFiles({Wide(file)});
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"已选择图片：\xDCFF\xDCFE.png");
    TypeMargins(window, {u"2", u"", u"", u""});
    window.Click(IDC_BUTTON_TRIM);
    window.PressEscape();
  });
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadImage(file).height, 6);
}

TEST_F(TrimTest, EnterOnTheFocusedTrimButtonTrimsInsteadOfClosing) {
  const auto file = Image("a.png", 10, 10);
  RunDialog([&](CQuenbyDlg&, HeadlessDialog& window) {
    window.DropFiles({Wide(file)});
    TypeMargins(window, {u"1", u"", u"", u""});
    window.PressTab();
    window.PressTab();
    window.PressTab();
    // Checked before Enter is pressed, so a change in the tab order fails here and not as a
    // puzzling result of the key.
    ASSERT_EQ(window.FocusedControlId(), IDC_BUTTON_TRIM);
    window.PressEnter();
    EXPECT_FALSE(window.HasEnded());
    window.PressEscape();
  });
  EXPECT_EQ(ReadImage(file).height, 9);
}

TEST_F(TrimTest, APressWithNothingSelectedAsksForImages) {
  HWND dialogWindow = nullptr;
  RunDialog([&](CQuenbyDlg&, HeadlessDialog& window) {
    dialogWindow = window.Handle();
    HWND status = GetDlgItem(dialogWindow, IDC_STATUS_TEXT);
    // A marker text: if the handler rewrote the status line before or after its box, the
    // comparison below would show it.
    SetWindowTextW(status, u"unchanged");
    // The button is disabled, so only a command sent straight to the dialog
    // gets here.
    SendMessageW(dialogWindow, WM_COMMAND, MAKEWPARAM(IDC_BUTTON_TRIM, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialogWindow, IDC_BUTTON_TRIM)));
    EXPECT_FALSE(window.IsEnabled(IDC_BUTTON_TRIM));
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"unchanged");
    window.PressEscape();
  });
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].owner, dialogWindow);
  EXPECT_EQ(Boxes()[0].text, u"请选择图片。");
  EXPECT_EQ(Boxes()[0].caption, u"vorlane");
  EXPECT_EQ(Boxes()[0].style, static_cast<UINT>(MB_OK));
}

// The batch itself, as the command-line tool uses it too.
class TrimImageFilesTest : public AppTest {
 protected:
  // Takes the paths through Wide, as the drops do, into the string list that TrimImageFiles
  // expects.
  static std::list<Base_ns::String_cl> PathList(const std::vector<std::filesystem::path>& files) {
    std::list<Base_ns::String_cl> paths;
    for (const auto& file : files) paths.emplace_back(Wide(file));
    return paths;
  }
};

TEST_F(TrimImageFilesTest, GdiplusIsStartedForEachFileAndShutDownAfterIt) {
  const auto paths =
      PathList({Image("a.png", 8, 8), Image("b.bmp", 8, 8), ImagePath("missing.png"), Image("d.png", 8, 8)});
  // The checks below need an engine that is down at the start. Its counters are compared as
  // differences, since earlier cases in the same process may have raised them.
  ASSERT_EQ(Draw_ns::GdiplusRef_cl::GetRefCount(), 0);
  const Gdiplus::EngineStats before = Gdiplus::GetEngineStats();
  ASSERT_FALSE(before.running);

  std::vector<int> announced;
  // Called before each file with its index, so at index 2 exactly two start-ups and two shutdowns
  // must have happened. The missing file is announced before it fails; the fourth is never
  // announced.
  auto checkEngineIsDown = [&](int index, int count, const Base_ns::String_cl&) {
    announced.push_back(index);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(Draw_ns::GdiplusRef_cl::GetRefCount(), 0) << "before file " << index;
    const Gdiplus::EngineStats now = Gdiplus::GetEngineStats();
    EXPECT_FALSE(now.running) << "before file " << index;
    EXPECT_EQ(now.startups - before.startups, index);
    EXPECT_EQ(now.shutdowns - before.shutdowns, index);
  };
  // The third file's error leaves the batch as an exception, and the engine must be shut down on
  // that way out too.
  EXPECT_THROW(TrimImageFiles(paths, {1, 1, 1, 1}, checkEngineIsDown), Base_ns::UserError_cl);

  EXPECT_EQ(announced, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Draw_ns::GdiplusRef_cl::GetRefCount(), 0);
  const Gdiplus::EngineStats after = Gdiplus::GetEngineStats();
  EXPECT_FALSE(after.running);
  EXPECT_EQ(after.startups - before.startups, 3) << "once for each file, the failed one too";
  EXPECT_EQ(after.shutdowns - before.shutdowns, 3);
}

TEST(TrimRectangle, IsComputedInWrapAroundArithmetic) {
  const RECT inside = TrimRectangle(100, 80, {10, 20, 5, 15});
  EXPECT_EQ(inside.left, 5);
  EXPECT_EQ(inside.top, 10);
  EXPECT_EQ(inside.right, 85);
  EXPECT_EQ(inside.bottom, 60);

  // The smallest int, written as a difference because 2147483648 does not fit an int. 100 minus it
  // is 2147483748, which wraps to -2147483548. Plain signed subtraction would overflow, which C++
  // leaves undefined.
  const RECT wrapped = TrimRectangle(100, 80, {0, -2147483647 - 1, 0, -2147483647 - 1});
  EXPECT_EQ(wrapped.right, -2147483647 - 1 + 100);
  EXPECT_EQ(wrapped.bottom, -2147483647 - 1 + 80);
}

}  // namespace
