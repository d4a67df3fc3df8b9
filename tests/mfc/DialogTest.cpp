// Dialogs: the modal run, message maps, default OK / Cancel, window calls
// and the handling of exceptions that escape a handler.
#include "FrameworkFixture.h"

#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace {

using mfc_test::FrameworkTest;
using mfc_test::kButton;
using mfc_test::kField;
using ui_port::HeadlessDialog;

// Counts the help commands that reach the application, to show where a command goes when the
// dialog has no entry for it.
class ProbeApp : public CWinApp {
 public:
  int helpCommands = 0;

  DECLARE_MESSAGE_MAP()

 public:
  afx_msg void OnCountedHelp() { ++helpCommands; }
};

BEGIN_MESSAGE_MAP(ProbeApp, CWinApp)
  ON_COMMAND(ID_HELP, &ProbeApp::OnCountedHelp)
END_MESSAGE_MAP()

class ProbeDialog : public CDialog {
 public:
  explicit ProbeDialog(UINT templateId = mfc_test::kProbeDialogId) : CDialog(templateId) {}

  // Returns initResult in place of the base's answer, so a test can choose. TRUE asks for the
  // default focus, FALSE leaves the focus alone.
  BOOL OnInitDialog() override {
    events.push_back("init");
    CDialog::OnInitDialog();
    return initResult;
  }

  BOOL initResult = TRUE;
  std::vector<std::string> events;

  DECLARE_MESSAGE_MAP()

 protected:
  afx_msg void OnPaint() {
    events.push_back("paint");
    // A nested message handled in the middle of this one. The framework has to make the paint
    // message current again afterwards, or the base's OnPaint would do the default processing of
    // the erase.
    SendMessage(WM_ICONERASEBKGND, 0, 0);
    CDialog::OnPaint();
  }
  afx_msg void OnFirstClick() { events.push_back("first"); }
  afx_msg void OnSecondClick() { events.push_back("second"); }
  // Takes the place of CDialog's OK handler, so it has to call EndDialog itself for the modal run
  // to end. It is mapped in OwnOkDialog, not in this class.
  afx_msg void OnOwnOk() {
    events.push_back("own ok");
    EndDialog(IDOK);
  }
  afx_msg void OnDropFiles(HDROP drop) {
    // The receiver of a drop releases its handle, so this comes before the throw, which leaves the
    // handler at once.
    DragFinish(drop);
    throw std::bad_alloc();
  }
};

// The button is mapped twice on purpose: the second entry must stay unused, so "second" should not
// turn up in the events.
BEGIN_MESSAGE_MAP(ProbeDialog, CDialog)
  ON_WM_PAINT()
  ON_WM_DROPFILES()
  ON_BN_CLICKED(kButton, &ProbeDialog::OnFirstClick)
  ON_BN_CLICKED(kButton, &ProbeDialog::OnSecondClick)
END_MESSAGE_MAP()

// Ends on its own OK handler instead of CDialog's.
class OwnOkDialog : public ProbeDialog {
  // A map of its own, searched before that of ProbeDialog, which in turn comes before CDialog's.
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnOkDialog, ProbeDialog)
  ON_COMMAND(IDOK, &OwnOkDialog::OnOwnOk)
END_MESSAGE_MAP()

class DialogTest : public FrameworkTest {
 protected:
  // Runs the dialog with driver playing the user. The driver has to be set before DoModal, which
  // calls it with the shown window and returns the dialog's result once the run is over. The test
  // bodies therefore end the dialog inside the driver, usually with Escape.
  INT_PTR Run(CDialog& dialog, const ui_port::HeadlessBackend::ModalDriver& driver) {
    backend.SetModalDriver(driver);
    return dialog.DoModal();
  }

  ProbeApp app;
};

// The template lists the disabled field 10 before field 11, so a search for the first tab stop
// that ignored WS_DISABLED would stop at the wrong one.
TEST_F(DialogTest, InitialisationComesBeforeTheUserAndFocusesTheFirstEnabledTabStop) {
  ProbeDialog dialog;
  Run(dialog, [&](HeadlessDialog& window) {
    EXPECT_EQ(dialog.events, std::vector<std::string>{"init"});
    EXPECT_EQ(dialog.m_hWnd, window.Handle());
    EXPECT_EQ(window.FocusedControlId(), kField) << "the disabled first field is passed over";
    window.PressEscape();
  });
}

TEST_F(DialogTest, InitialisationReturningFalseSetsNoFocus) {
  ProbeDialog dialog;
  dialog.initResult = FALSE;
  Run(dialog, [](HeadlessDialog& window) {
    // 0 stands for no focused control; the template's ids start at 10.
    EXPECT_EQ(window.FocusedControlId(), 0);
    window.PressEscape();
  });
}

struct EndingCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing and get the window
  // as their argument.
  void (*act)(HeadlessDialog&);
  INT_PTR result;
};

void PrintTo(const EndingCase& value, std::ostream* out) { *out << value.name; }

class DialogEndingTest : public DialogTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(DialogEndingTest, EndsTheRunAndDestroysTheWindow) {
  ProbeDialog dialog;
  HWND window = nullptr;
  const INT_PTR result = Run(dialog, [&](HeadlessDialog& shown) {
    // Kept during the run, because m_hWnd is null afterwards and the handle is still needed to
    // look up the destroyed window.
    window = shown.Handle();
    GetParam().act(shown);
  });
  EXPECT_EQ(result, GetParam().result);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(backend.FindDialog(window), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogEndingTest,
                         testing::Values(EndingCase{"EnterInAField",
                                                    [](HeadlessDialog& d) {
                                                      // The template has no OK button, so Enter in the
                                                      // field reaches the default OK command, and
                                                      // CDialog's handler ends the run.
                                                      d.Type(kField, u"3");
                                                      d.PressEnter();
                                                    },
                                                    IDOK},
                                         EndingCase{"Escape", [](HeadlessDialog& d) { d.PressEscape(); }, IDCANCEL},
                                         EndingCase{"CloseBox", [](HeadlessDialog& d) { d.ClickCloseBox(); },
                                                    IDCANCEL}),
                         [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// Clicking focuses the button, so Enter then clicks it again instead of meaning OK. That gives
// "first" twice, once for each action, and the dialog stays open until Escape ends it with
// IDCANCEL.
TEST_F(DialogTest, TheFirstMatchingEntryHandlesTheClickAndEnterOnTheButtonClicksIt) {
  ProbeDialog dialog;
  const INT_PTR result = Run(dialog, [&](HeadlessDialog& window) {
    window.Click(kButton);
    window.PressEnter();
    EXPECT_FALSE(window.HasEnded());
    window.PressEscape();
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "first", "first"}));
}

TEST_F(DialogTest, ADerivedMapComesBeforeItsBase) {
  OwnOkDialog dialog;
  EXPECT_EQ(Run(dialog, [](HeadlessDialog& window) { window.PressEnter(); }), IDOK);
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "own ok"}));
}

TEST_F(DialogTest, ACommandTheDialogDoesNotMapGoesToTheApplication) {
  ProbeDialog dialog;
  Run(dialog, [](HeadlessDialog& window) {
    // The low word is the command's id. The zero high word and the zero last argument make it look
    // like a menu command, with no control as its sender.
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
    window.PressEscape();
  });
  EXPECT_EQ(app.helpCommands, 1);
}

TEST_F(DialogTest, DefaultProcessingIsThatOfTheMessageBeingHandled) {
  ProbeDialog dialog;
  Run(dialog, [](HeadlessDialog& window) {
    window.Paint();
    // The handler's own erase happened once; its Default() after the nested
    // message painted rather than erasing again.
    EXPECT_EQ(window.IconBackgroundErasures(), 1);
    window.PressEscape();
  });
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "paint"}));
}

// OnDropFiles throws std::bad_alloc. The framework has to catch it around the single message, not
// around the whole run, or the Escape that follows could not end the dialog with IDCANCEL.
TEST_F(DialogTest, AnExceptionFromAHandlerIsToldInABoxAndTheDialogGoesOn) {
  ProbeDialog dialog;
  const INT_PTR result = Run(dialog, [](HeadlessDialog& window) {
    window.DropFiles({u"/x.png"});
    window.PressEscape();
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, u"Out of memory.");
  // No name was given to the application, so the caption comes from the executable's name,
  // probe.bin.
  EXPECT_EQ(backend.MessageBoxes()[0].caption, u"probe");
}

TEST_F(DialogTest, BoxesHaveTheDialogAsOwnerAndTheApplicationsNameAsDefaultCaption) {
  ProbeDialog dialog;
  HWND window = nullptr;
  Run(dialog, [&](HeadlessDialog& shown) {
    window = shown.Handle();
    // Leaves out both caption and style, so the checks below see the defaults: the application's
    // name and MB_OK.
    dialog.MessageBox(u"正文");
    dialog.MessageBox(u"正文", u"标题", MB_OK);
    shown.PressEscape();
  });
  ASSERT_EQ(backend.MessageBoxes().size(), 2u);
  EXPECT_EQ(backend.MessageBoxes()[0].owner, window);
  EXPECT_EQ(backend.MessageBoxes()[0].caption, u"probe");
  EXPECT_EQ(backend.MessageBoxes()[0].style, MB_OK);
  EXPECT_EQ(backend.MessageBoxes()[1].caption, u"标题");
}

TEST_F(DialogTest, ControlsAreReachedThroughTheirIds) {
  ProbeDialog dialog;
  Run(dialog, [&](HeadlessDialog& window) {
    ASSERT_NE(dialog.GetDlgItem(kButton), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(kButton), dialog.GetDlgItem(kButton)) << "one object per control";
    EXPECT_EQ(dialog.GetDlgItem(kButton)->GetDlgCtrlID(), kButton);
    EXPECT_EQ(dialog.GetDlgItem(mfc_test::kMissingControl), nullptr);

    // Each change goes in through the framework's objects and is read back from the headless
    // window, so a wrapper that only remembered the value would fail.
    dialog.GetDlgItem(kButton)->EnableWindow(FALSE);
    EXPECT_FALSE(window.IsEnabled(kButton));
    dialog.SetDlgItemText(kButton, u"走");
    EXPECT_EQ(window.Text(kButton), u"走");
    dialog.SetWindowText(u"标题");
    EXPECT_EQ(window.Title(), u"标题");
    window.PressEscape();
  });
}

TEST_F(DialogTest, NumbersAreReadFromTheFieldsText) {
  ProbeDialog dialog;
  Run(dialog, [&](HeadlessDialog& window) {
    BOOL translated = FALSE;
    EXPECT_EQ(dialog.GetDlgItemInt(kField, &translated, TRUE), 0u);
    EXPECT_FALSE(translated) << "an empty field";
    // The field has ES_NUMBER, which on Windows keeps typed characters to digits but lets pasted
    // text through. Pasting is how a minus sign and blanks get in.
    window.Paste(kField, u" -12 ");
    EXPECT_EQ(static_cast<int>(dialog.GetDlgItemInt(kField, &translated, TRUE)), -12);
    EXPECT_TRUE(translated);
    // The flag is TRUE from the read before, so this also shows that a missing control resets it.
    EXPECT_EQ(dialog.GetDlgItemInt(mfc_test::kMissingControl, &translated, TRUE), 0u);
    EXPECT_FALSE(translated);
    window.PressEscape();
  });
}

TEST_F(DialogTest, IconsAndPaintingGoThroughTheWindowSystem) {
  ProbeDialog dialog;
  Run(dialog, [&](HeadlessDialog& window) {
    HICON icon = app.LoadIcon(mfc_test::kProbeIconId);
    dialog.SetIcon(icon, TRUE);
    EXPECT_EQ(window.Icon(ICON_BIG), icon);
    // Passing null takes the icon away and hands back the one set above.
    EXPECT_EQ(dialog.SetIcon(nullptr, TRUE), icon) << "the previous icon";

    CRect client;
    dialog.GetClientRect(&client);
    // Template sizes are dialog units: a quarter of the base unit across, an eighth of it down.
    // The division drops fractions, so a base width of 6, for example, would give 101 * 6 / 4 =
    // 151.
    EXPECT_EQ(client.Width(), 101 * HeadlessDialog::kBaseUnitX / 4);
    EXPECT_EQ(client.Height(), 61 * HeadlessDialog::kBaseUnitY / 8);
    EXPECT_FALSE(dialog.IsIconic());
    window.SetMinimised(true);
    EXPECT_TRUE(dialog.IsIconic());
    {
      // The inner block ends the paint context through the destructor before the next drawing is
      // tried.
      CPaintDC dc(&dialog);
      EXPECT_NE(dc.GetSafeHdc(), nullptr);
      EXPECT_TRUE(dc.DrawIcon(3, 4, icon));
    }
    CDC closed;
    // A device context with a handle value but no painting under way. DrawIcon must refuse it,
    // which leaves the icon drawn at 3, 4 as the only one recorded.
    closed.m_hDC = reinterpret_cast<HDC>(window.Handle());
    EXPECT_FALSE(closed.DrawIcon(5, 6, icon)) << "no painting after the paint context";
    ASSERT_EQ(window.DrawnIcons().size(), 1u);
    EXPECT_EQ(window.DrawnIcons()[0].x, 3);
    window.PressEscape();
  });
}

TEST_F(DialogTest, AMissingTemplateFailsTheRun) {
  ProbeDialog missingTemplate(mfc_test::kProbeDialogId + 1);
  // Id 201 is not in the resources, so the run fails before any window exists. OnInitDialog is not
  // reached, and the null driver is not needed.
  EXPECT_EQ(Run(missingTemplate, nullptr), -1);
  EXPECT_TRUE(missingTemplate.events.empty());
}

// Uses no fixture, so no backend is installed. The resources are, which makes the absent window
// system the cause of the -1 and not an unknown template.
TEST(DialogWithoutWindowSystem, FailsTheRun) {
  const test_support::ScopedModuleResources resources(mfc_test::kProbeResources);
  ProbeApp app;
  ProbeDialog dialog;
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(dialog.events.empty());
}

}  // namespace
