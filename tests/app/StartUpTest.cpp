// The whole start-up through the framework's entry point, the dialog's
// first state, the ways to end it, and the minimised window.
#include "AppFixture.h"
#include "ImageFiles.h"

#include "win32/Comctl32.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using app_test::AppTest;
using ui_port::HeadlessDialog;

constexpr int kMarginFields[] = {IDC_EDIT_TOP, IDC_EDIT_BOTTOM, IDC_EDIT_LEFT, IDC_EDIT_RIGHT};

// Runs AfxWinMain as the process would, from the command line to the exit code. The checks in
// driver run while the dialog is open; those after RunProcess see what is left once it has ended,
// so a driver has to end the dialog itself.
class StartUpTest : public AppTest {
 protected:
  // The process's run: the entry point with driver acting as the user,
  // and the arguments after the program's name.
  int RunProcess(const std::function<void(HeadlessDialog&)>& driver, std::vector<std::string> arguments = {}) {
    backend.SetModalDriver(driver);
    arguments.insert(arguments.begin(), "vorlane");
    // The pointers lead into arguments, so the program's name is inserted before they are taken: a
    // later insertion could move the strings. The parameter is a copy that lives until AfxWinMain
    // has returned.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    return AfxWinMain(static_cast<int>(argv.size()), argv.data());
  }
};

TEST_F(StartUpTest, TheDialogOpensWithItsTitleStatusAndEmptyFields) {
  RunProcess([](HeadlessDialog& window) {
    EXPECT_EQ(window.Title(), u"Vorlane v" VORLANE_VERSION);
    EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"请把图片拖曳到此处：");
    for (const int field : kMarginFields) {
      EXPECT_EQ(window.Text(field), u"") << field;
      EXPECT_TRUE(window.IsEnabled(field)) << field;
    }
    EXPECT_EQ(window.FocusedControlId(), IDC_EDIT_TOP);
    // Without a selection there is nothing to trim, so the button starts disabled; files named on
    // the command line enable it.
    EXPECT_FALSE(window.IsEnabled(IDC_BUTTON_TRIM));
    EXPECT_EQ(window.Text(IDC_BUTTON_TRIM), u"开始裁边");
    window.PressEscape();
  });
}

// Both sizes share one handle, and WM_QUERYDRAGICON, the message that asks a minimised window for
// its drag icon, has to answer with that same handle.
TEST_F(StartUpTest, TheApplicationIconIsTheWindowsBigAndSmallIcon) {
  RunProcess([](HeadlessDialog& window) {
    EXPECT_EQ(win32_port::IconResourceId(window.Icon(ICON_BIG)), static_cast<int>(IDR_MAINFRAME));
    EXPECT_EQ(window.Icon(ICON_SMALL), window.Icon(ICON_BIG));
    EXPECT_EQ(SendMessageW(window.Handle(), WM_QUERYDRAGICON, 0, 0), reinterpret_cast<LRESULT>(window.Icon(ICON_BIG)));
    window.PressEscape();
  });
}

// The main window is set only for the time of the dialog: the driver finds it, and after the run
// AfxGetMainWnd gives null again.
TEST_F(StartUpTest, TheStartUpPreparesTheFrameworkAndShowsTheDialogAsMainWindow) {
  const int exitCode = RunProcess([](HeadlessDialog& window) {
    // A failed ASSERT returns from the driver alone, not from the test, so the checks after
    // RunProcess still run.
    ASSERT_NE(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(AfxGetMainWnd()->m_hWnd, window.Handle());
    window.PressEscape();
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(win32_port::RegisteredCommonControlClasses(), ICC_WIN95_CLASSES);
  EXPECT_TRUE(mfc_port::IsControlContainerEnabled());
  EXPECT_EQ(std::u16string(app.m_pszRegistryKey), u"应用程序向导生成的本地应用程序");
  EXPECT_TRUE(app.m_bResourceSmartUpdate);
  EXPECT_EQ(std::u16string(app.m_pszAppName), u"vorlane");
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

// Five arguments give three pictures: notes.txt is passed over, and "--" is no file but lets
// -d.png count as one in spite of its dash. The extension is matched without regard to case, as
// a.BMP and c.Jpg show. Relative names are completed with the current folder, and the order of the
// command line is kept.
TEST_F(StartUpTest, FilesOnTheCommandLineAreTakenAsADropOfThemByTheirFullPaths) {
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path photo = ImagePath("a.BMP");
  RunProcess(
      [&](HeadlessDialog& window) {
        EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"已选择3张图片");
        EXPECT_TRUE(window.IsEnabled(IDC_BUTTON_TRIM));
        EXPECT_EQ(window.FocusedControlId(), IDC_EDIT_TOP);
        // The cast gives null if the main window is of another class, hence the assertion before
        // the pointer is used.
        const auto* dialog = dynamic_cast<const CQuenbyDlg*>(AfxGetMainWnd());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(app_test::SelectionOf(*dialog), app_test::Wide({photo, here / "sub/c.Jpg", here / "-d.png"}));
        window.PressEscape();
      },
      {photo.string(), "notes.txt", "sub/c.Jpg", "--", "-d.png"});
}

// A single file is shown by its name alone, so the tool tip is where the full path can be seen.
TEST_F(StartUpTest, OneFileOnTheCommandLineShowsItsNameAndItsPathAsTheTip) {
  const std::filesystem::path photo = ImagePath("照片.png");
  RunProcess(
      [&](HeadlessDialog& window) {
        EXPECT_EQ(window.Text(IDC_STATUS_TEXT), u"已选择图片：照片.png");
        EXPECT_EQ(window.ToolTip(IDC_STATUS_TEXT), app_test::Wide(photo));
        window.PressEscape();
      },
      {photo.string()});
}

struct EndingCase {
  const char* name;
  // A plain function pointer, so the cases can use only lambdas that capture nothing.
  void (*act)(HeadlessDialog&);
};

void PrintTo(const EndingCase& value, std::ostream* out) { *out << value.name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// beside the one AppTest already has.
class EndingTest : public StartUpTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, EndsTheProcessTheSameWay) {
  bool ended = false;
  const int exitCode = RunProcess([&](HeadlessDialog& window) {
    GetParam().act(window);
    ended = window.HasEnded();
  });
  EXPECT_TRUE(ended);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingTest,
                         testing::Values(EndingCase{"EnterInAMarginField",
                                                    [](HeadlessDialog& window) {
                                                      // A margin is typed with no file selected, so Enter
                                                      // has to close the dialog without trying to trim,
                                                      // which would bring up a message box.
                                                      window.Type(IDC_EDIT_LEFT, u"4");
                                                      window.PressEnter();
                                                    }},
                                         EndingCase{"Escape", [](HeadlessDialog& window) { window.PressEscape(); }},
                                         EndingCase{"CloseBox",
                                                    [](HeadlessDialog& window) { window.ClickCloseBox(); }}),
                         [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, AMinimisedWindowPaintsTheIconInTheMiddle) {
  RunProcess([](HeadlessDialog& window) {
    window.Paint();
    EXPECT_TRUE(window.DrawnIcons().empty()) << "a normal window paints as usual";

    window.SetMinimised(true);
    window.Paint();
    // The background behind the icon is erased once, by the minimised paint alone; the normal
    // paint before it drew no icon.
    EXPECT_EQ(window.IconBackgroundErasures(), 1);
    ASSERT_EQ(window.DrawnIcons().size(), 1u);
    RECT client{};
    GetClientRect(window.Handle(), &client);
    const int icon = GetSystemMetrics(SM_CXICON);
    // The 1 rounds an odd remainder up: with an icon of 32, a client width of 101 gives (101 - 32
    // + 1) / 2 = 35, and a width of 100 gives 34.
    EXPECT_EQ(window.DrawnIcons()[0].x, (client.right - icon + 1) / 2);
    EXPECT_EQ(window.DrawnIcons()[0].y, (client.bottom - icon + 1) / 2);
    EXPECT_EQ(window.DrawnIcons()[0].icon, window.Icon(ICON_BIG));
    window.PressEscape();
  });
}

// Takes the paths that could leave something behind: a successful trim, a user error and a system
// error. The first press cuts a.png to 10 x 9 and then fails on b.png, which is no image.
TEST_F(StartUpTest, ARunWritesNothingUnderTheHomeFolder) {
  const auto file = Image("a.png", 10, 10);
  const auto broken = ImagePath("b.png");
  test_support::WriteFileText(broken, "not an image");
  RunProcess([&](HeadlessDialog& window) {
    window.DropFiles({app_test::Wide(file), app_test::Wide(broken)});
    window.Type(IDC_EDIT_TOP, u"1");
    window.Click(IDC_BUTTON_TRIM);
    // A left margin of 99 leaves nothing of a picture 10 wide, so the second press fails on a.png
    // already. That makes the second of the two boxes; Enter then closes the dialog instead of
    // trimming a third time.
    window.Paste(IDC_EDIT_LEFT, u"99");
    window.Click(IDC_BUTTON_TRIM);
    window.PressEnter();
  });
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_TRUE(std::filesystem::is_empty(placed.Home()));
}

}  // namespace
