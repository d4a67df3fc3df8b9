// The headless window system on its own: a dialog whose procedure records
// what it is sent, driven as a user would drive it.
#include "ui/headless/HeadlessBackend.h"
#include "win32/Shell32.h"
#include "win32/User32.h"
#include "win32/WindowMessages.h"
#include "win32/WindowStyles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui_port::ControlClass;
using ui_port::HeadlessBackend;
using ui_port::HeadlessDialog;

// The ids stay clear of IDOK and IDCANCEL, which RecordingProcedure takes as the end of the
// dialog.
constexpr int kStatus = 10;
constexpr int kDigits = 11;
constexpr int kFree = 12;
constexpr int kFirstButton = 13;
constexpr int kSecondButton = 14;

constexpr DWORD kField = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// The order of the entries matters: the Tab test expects the focus to move through them as listed.
// The two static controls have no WS_TABSTOP and are passed over.
constexpr ui_port::ControlTemplate kControls[] = {
    {kStatus, ControlClass::Static, u"status", 5, 5, 100, 10, SS_LEFT, WS_EX_CLIENTEDGE},
    {kDigits, ControlClass::Edit, u"", 5, 20, 40, 12, kField | ES_NUMBER, 0},
    {kFree, ControlClass::Edit, u"", 50, 20, 40, 12, kField, 0},
    {kFirstButton, ControlClass::Button, u"one", 5, 40, 40, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {IDC_STATIC, ControlClass::Static, u"label", 50, 40, 20, 8, SS_LEFT, 0},
    {kSecondButton, ControlClass::Button, u"two", 75, 40, 40, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr ui_port::DialogFont kFont = {u"MS Shell Dlg", 9, 0, false, 1};

// Differs from kRefusingDialog in WS_EX_ACCEPTFILES alone, so a difference in how drops are
// handled comes from that style.
constexpr ui_port::DialogTemplate kAcceptingDialog = {u"Test",           0,     0,        120, 60, kDialogStyle,
                                                      WS_EX_ACCEPTFILES, kFont, kControls};
constexpr ui_port::DialogTemplate kRefusingDialog = {u"Test", 0, 0, 120, 60, kDialogStyle, 0, kFont, kControls};

// One message as the procedure saw it. For WM_DROPFILES, wParam is a handle that has been released
// by the time a test looks, so the paths are copied into droppedPaths; for other messages that
// list stays empty.
struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::vector<std::u16string> droppedPaths;
};

// Records every message; reads and releases drops; ends the dialog on
// IDOK and IDCANCEL.
class RecordingProcedure final : public win32_port::WindowProcedure {
 public:
  explicit RecordingProcedure(HeadlessBackend& backend) : backend_(backend) {}

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    Received received{message, wParam, lParam, {}};
    if (message == WM_DROPFILES) {
      auto drop = reinterpret_cast<HDROP>(wParam);
      // The index 0xFFFFFFFF asks for the number of dropped paths.
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        // The first query gives the length without the NUL, hence the extra unit; the second
        // returns the units copied, and resize cuts the NUL off again. For "/a.png" the buffer has
        // 7 units and the string ends up with 6.
        std::u16string path(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        received.droppedPaths.push_back(path);
      }
      // The receiver of WM_DROPFILES owns the handle, so it is released here, after the last path
      // has been read.
      DragFinish(drop);
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      // The command id doubles as the result of the modal run. EndModal does not leave this
      // method: the message is still recorded and passed on to the default procedure.
      backend_.EndModal(window, LOWORD(wParam));
    }
    messages.push_back(received);
    return backend_.DefaultProcedure(window, message, wParam, lParam);
  }

  // Returns copies, so a list taken earlier in a test does not grow when further commands arrive.
  std::vector<Received> Commands() const {
    std::vector<Received> commands;
    for (const Received& received : messages) {
      if (received.message == WM_COMMAND) commands.push_back(received);
    }
    return commands;
  }

  // Never cleared, so a test that calls Run twice finds the messages of both runs here.
  std::vector<Received> messages;

 private:
  HeadlessBackend& backend_;
};

class HeadlessBackendTest : public testing::Test {
 protected:
  // Runs a dialog of this template with the driver; returns the run's result.
  INT_PTR Run(const ui_port::DialogTemplate& dialogTemplate, const HeadlessBackend::ModalDriver& driver) {
    // The driver has to be set before RunModal, which runs it. The dialog is destroyed before Run
    // returns, so its handles and the HeadlessDialog reference must not be kept beyond the driver.
    HWND dialog = backend.CreateDialogWindow(dialogTemplate, nullptr, procedure);
    backend.SetModalDriver(driver);
    const INT_PTR result = backend.RunModal(dialog);
    backend.DestroyDialogWindow(dialog);
    return result;
  }

  // The declaration order counts: installation and procedure refer to backend, so it is built
  // before them and destroyed after them.
  HeadlessBackend backend;
  ui_port::BackendInstallation installation{backend};
  RecordingProcedure procedure{backend};
};

TEST_F(HeadlessBackendTest, ControlsStartWithTheTemplateTexts) {
  Run(kAcceptingDialog, [](HeadlessDialog& dialog) {
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(dialog.Title(), u"Test");
    EXPECT_EQ(dialog.Text(kStatus), u"status");
    EXPECT_EQ(dialog.Text(kFirstButton), u"one");
    EXPECT_EQ(dialog.Text(kDigits), u"");
    EXPECT_TRUE(dialog.IsEnabled(kDigits));
    // 0 stands for no control having the focus.
    EXPECT_EQ(dialog.FocusedControlId(), 0);
  });
  EXPECT_TRUE(procedure.messages.empty()) << "creating and showing send nothing";
}

TEST_F(HeadlessBackendTest, TypingIntoADigitsOnlyFieldKeepsTheDigits) {
  Run(kAcceptingDialog, [](HeadlessDialog& dialog) {
    // The minus sign, the letter, the space and the full stop are dropped one by one, while the
    // digits around them are kept.
    dialog.Type(kDigits, u"-1a2 3.");
    EXPECT_EQ(dialog.Text(kDigits), u"123");
    EXPECT_EQ(dialog.FocusedControlId(), kDigits);
    dialog.Type(kFree, u"-1a");
    EXPECT_EQ(dialog.Text(kFree), u"-1a");
  });
}

TEST_F(HeadlessBackendTest, PastingIsNotFiltered) {
  Run(kAcceptingDialog, [](HeadlessDialog& dialog) {
    dialog.Type(kDigits, u"7");
    // Pasted text is added behind what was typed, and ES_NUMBER holds back typing but not pasting.
    dialog.Paste(kDigits, u"-x");
    EXPECT_EQ(dialog.Text(kDigits), u"7-x");
    dialog.ClearField(kDigits);
    EXPECT_EQ(dialog.Text(kDigits), u"");
  });
}

TEST_F(HeadlessBackendTest, ADisabledFieldTakesNoInput) {
  Run(kAcceptingDialog, [](HeadlessDialog& dialog) {
    EnableWindow(GetDlgItem(dialog.Handle(), kDigits), FALSE);
    dialog.Type(kDigits, u"5");
    dialog.Paste(kDigits, u"5");
    EXPECT_EQ(dialog.Text(kDigits), u"");
    EXPECT_EQ(dialog.FocusedControlId(), 0);
  });
}

TEST_F(HeadlessBackendTest, AClickReachesTheDialogAsBnClickedWithTheButtonsHandle) {
  Run(kAcceptingDialog, [this](HeadlessDialog& dialog) {
    dialog.Click(kFirstButton);
    const auto commands = procedure.Commands();
    // A failed ASSERT leaves just the lambda, so Run still goes on to destroy the dialog.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(kFirstButton, BN_CLICKED));
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog.Handle(), kFirstButton)));
    EXPECT_EQ(dialog.FocusedControlId(), kFirstButton);
  });
}

TEST_F(HeadlessBackendTest, ADisabledButtonIgnoresClicks) {
  Run(kAcceptingDialog, [this](HeadlessDialog& dialog) {
    EnableWindow(GetDlgItem(dialog.Handle(), kFirstButton), FALSE);
    dialog.Click(kFirstButton);
    EXPECT_TRUE(procedure.Commands().empty());
  });
}

TEST_F(HeadlessBackendTest, EnterInAFieldIsOkAndOnAButtonItsClick) {
  const INT_PTR result = Run(kAcceptingDialog, [this](HeadlessDialog& dialog) {
    // The click also moves the focus to the button, which is why the Enter that follows counts as
    // a second click on it and does not end the dialog.
    dialog.Click(kSecondButton);
    dialog.PressEnter();
    ASSERT_EQ(procedure.Commands().size(), 2u);
    EXPECT_EQ(procedure.Commands()[1].wParam, MAKEWPARAM(kSecondButton, BN_CLICKED));
    EXPECT_FALSE(dialog.HasEnded());

    // Typing moves the focus to the edit field, and there Enter sends IDOK.
    dialog.Type(kFree, u"x");
    dialog.PressEnter();
    EXPECT_TRUE(dialog.HasEnded());
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(procedure.Commands().back().wParam, MAKEWPARAM(IDOK, BN_CLICKED));
}

TEST_F(HeadlessBackendTest, EscapeAndTheCloseBoxAreCancel) {
  EXPECT_EQ(Run(kAcceptingDialog, [](HeadlessDialog& dialog) { dialog.PressEscape(); }), IDCANCEL);
  EXPECT_EQ(Run(kAcceptingDialog, [](HeadlessDialog& dialog) { dialog.ClickCloseBox(); }), IDCANCEL);
  // One IDCANCEL from each of the two runs, as the procedure keeps its messages between them.
  EXPECT_EQ(procedure.Commands().size(), 2u);
}

TEST_F(HeadlessBackendTest, ActionsAfterTheEndAreIgnored) {
  Run(kAcceptingDialog, [](HeadlessDialog& dialog) {
    dialog.PressEscape();
    dialog.PressEnter();
    dialog.Click(kFirstButton);
    dialog.DropFiles({u"/a.png"});
  });
  // The single message is the IDCANCEL of the Escape; the Enter, the click and the drop after it
  // send nothing.
  EXPECT_EQ(procedure.messages.size(), 1u);
}

TEST_F(HeadlessBackendTest, ARunThatIsNotEndedFails) {
  // A driver that returns without ending the dialog gives -1 instead of leaving the run waiting;
  // so does a missing driver.
  EXPECT_EQ(Run(kAcceptingDialog, [](HeadlessDialog&) {}), -1);
  EXPECT_EQ(Run(kAcceptingDialog, nullptr), -1);
}

TEST_F(HeadlessBackendTest, TabWalksTheEnabledTabStopsInTemplateOrder) {
  Run(kAcceptingDialog, [](HeadlessDialog& dialog) {
    EnableWindow(GetDlgItem(dialog.Handle(), kFree), FALSE);
    std::vector<int> visited;
    for (int i = 0; i < 4; ++i) {
      dialog.PressTab();
      visited.push_back(dialog.FocusedControlId());
    }
    // From no focus, the first Tab lands on the first tab stop. The disabled kFree is skipped, and
    // the fourth Tab wraps from the last button to kDigits.
    EXPECT_EQ(visited, (std::vector<int>{kDigits, kFirstButton, kSecondButton, kDigits}));
  });
}

TEST_F(HeadlessBackendTest, DisablingTheFocusedControlTakesTheFocusAway) {
  Run(kAcceptingDialog, [](HeadlessDialog& dialog) {
    dialog.Click(kFirstButton);
    HWND button = GetDlgItem(dialog.Handle(), kFirstButton);
    // EnableWindow returns whether the window was disabled before the call, not whether the call
    // worked, so FALSE is the expected answer here.
    EXPECT_EQ(EnableWindow(button, FALSE), FALSE) << "it was enabled";
    EXPECT_EQ(dialog.FocusedControlId(), 0);
    EXPECT_EQ(EnableWindow(button, TRUE), TRUE) << "it was disabled";
    // Enabling the control again does not give it back the focus it lost.
    EXPECT_EQ(dialog.FocusedControlId(), 0);
  });
}

TEST_F(HeadlessBackendTest, ADropDeliversThePathsInOrder) {
  // The lone low surrogate \xDCFF is not valid UTF-16 and has to pass through unchanged. The full
  // stop after it also ends the hex escape, which would otherwise swallow further hex digits.
  const std::vector<std::u16string> paths = {u"/b/z.png", u"/a/y.txt", u"/c/\xDCFF.bmp"};
  Run(kAcceptingDialog, [&](HeadlessDialog& dialog) { dialog.DropFiles(paths); });
  ASSERT_EQ(procedure.messages.size(), 1u);
  EXPECT_EQ(procedure.messages[0].message, static_cast<UINT>(WM_DROPFILES));
  EXPECT_EQ(procedure.messages[0].droppedPaths, paths);
}

TEST_F(HeadlessBackendTest, ADialogWithoutAcceptFilesGetsNoDrops) {
  Run(kRefusingDialog, [](HeadlessDialog& dialog) { dialog.DropFiles({u"/a.png"}); });
  EXPECT_TRUE(procedure.messages.empty());
}

TEST_F(HeadlessBackendTest, TextsIconsAndTheClientAreaFollowTheWindowCalls) {
  Run(kAcceptingDialog, [](HeadlessDialog& dialog) {
    HWND window = dialog.Handle();
    EXPECT_TRUE(SetWindowTextW(window, u"Title"));
    EXPECT_EQ(dialog.Title(), u"Title");
    SetWindowTextW(GetDlgItem(window, kStatus), u"新的");
    // Room for the two characters and the NUL, so the returned length of 2 leaves the NUL out.
    WCHAR buffer[3];
    EXPECT_EQ(GetWindowTextW(GetDlgItem(window, kStatus), buffer, 3), 2);
    EXPECT_EQ(std::u16string(buffer), u"新的");
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(window, kStatus)), kStatus);

    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    EXPECT_EQ(win32_port::IconResourceId(icon), 128);
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    EXPECT_EQ(dialog.Icon(ICON_BIG), icon);
    // The big and the small icon are kept apart: setting one leaves the other empty.
    EXPECT_EQ(dialog.Icon(ICON_SMALL), nullptr);

    RECT client{};
    EXPECT_TRUE(GetClientRect(window, &client));
    // Horizontal dialog units are quarters of the base unit and vertical ones eighths. Multiplying
    // first matters for the height, as 60 / 8 alone would be cut from 7.5 to 7.
    EXPECT_EQ(client.right, 120 * HeadlessDialog::kBaseUnitX / 4);
    EXPECT_EQ(client.bottom, 60 * HeadlessDialog::kBaseUnitY / 8);
    EXPECT_FALSE(IsIconic(window));
    dialog.SetMinimised(true);
    EXPECT_TRUE(IsIconic(window));
  });
}

TEST_F(HeadlessBackendTest, IconsAreDrawnOnlyWhilePainting) {
  Run(kAcceptingDialog, [](HeadlessDialog& dialog) {
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    // A window handle passed off as a device context is refused, as no BeginPaint has run. The
    // count of one below shows that this attempt is not recorded either.
    EXPECT_FALSE(DrawIcon(reinterpret_cast<HDC>(dialog.Handle()), 1, 2, icon));
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(dialog.Handle(), &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(DrawIcon(dc, 1, 2, icon));
    EndPaint(dialog.Handle(), &paint);
    ASSERT_EQ(dialog.DrawnIcons().size(), 1u);
    EXPECT_EQ(dialog.DrawnIcons()[0].x, 1);
    EXPECT_EQ(dialog.DrawnIcons()[0].y, 2);
  });
}

TEST_F(HeadlessBackendTest, StaleHandlesAreRefused) {
  // Does without Run, because the handles are needed after the dialog has been destroyed. The
  // status handle has to be fetched beforehand, since GetDlgItem finds nothing afterwards.
  HWND dialog = backend.CreateDialogWindow(kAcceptingDialog, nullptr, procedure);
  HWND status = GetDlgItem(dialog, kStatus);
  backend.DestroyDialogWindow(dialog);
  EXPECT_FALSE(SetWindowTextW(status, u"x"));
  EXPECT_EQ(SendMessageW(dialog, WM_PAINT, 0, 0), 0);
  EXPECT_EQ(GetDlgItem(dialog, kStatus), nullptr);
  EXPECT_TRUE(procedure.messages.empty());
}

TEST_F(HeadlessBackendTest, BoxesAreRecordedWithOwnerTextCaptionAndStyle) {
  Run(kAcceptingDialog, [](HeadlessDialog& dialog) {
    // The box is answered with IDOK at once, with no user action, so the driver carries on and
    // ends the dialog itself.
    EXPECT_EQ(MessageBoxW(dialog.Handle(), u"正文", u"标题", MB_OK), IDOK);
    dialog.PressEscape();
  });
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  const ui_port::RecordedMessageBox& box = backend.MessageBoxes()[0];
  EXPECT_NE(box.owner, nullptr);
  EXPECT_EQ(box.text, u"正文");
  EXPECT_EQ(box.caption, u"标题");
  EXPECT_EQ(box.style, MB_OK);
}

TEST(HeadlessBoxOutput, PrintsCaptionAndTextToStandardError) {
  HeadlessBackend printing(HeadlessBackend::BoxOutput::PrintToStandardError);
  const ui_port::BackendInstallation installation(printing);
  // The capture must start before the box is raised. The expected line has the caption first, then
  // the text in UTF-8, although the call passes the text first.
  testing::internal::CaptureStderr();
  MessageBoxW(nullptr, u"出现严重错误，详细信息请看日志。", u"系统错误", MB_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "系统错误: 出现严重错误，详细信息请看日志。\n");
  EXPECT_EQ(printing.MessageBoxes().size(), 1u);
}

TEST(BackendInstallation, RestoresTheWindowSystemBefore) {
  EXPECT_EQ(ui_port::InstalledBackend(), nullptr);
  {
    // Each installation puts back the back end it found, so they have to end in reverse order of
    // their creation, which the nested blocks ensure.
    HeadlessBackend outer;
    const ui_port::BackendInstallation outerInstallation(outer);
    {
      HeadlessBackend inner;
      const ui_port::BackendInstallation innerInstallation(inner);
      EXPECT_EQ(ui_port::InstalledBackend(), &inner);
    }
    EXPECT_EQ(ui_port::InstalledBackend(), &outer);
  }
  EXPECT_EQ(ui_port::InstalledBackend(), nullptr);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 0) << "no window system: no metrics";
}

}  // namespace
