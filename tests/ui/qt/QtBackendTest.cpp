// The Qt back end on its own: a dialog of a small template whose procedure
// records what it is sent, driven through real widgets and real events.
#include "ModalSteps.h"
#include "ui/qt/QtBackend.h"
#include "win32/Shell32.h"
#include "win32/User32.h"
#include "win32/WindowMessages.h"
#include "win32/WindowStyles.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ui_port::ControlClass;
using ui_qt_test::WhenRunning;

// Control ids away from IDOK and IDCANCEL, which end the dialog in RecordingProcedure and do not
// reach onCommand.
constexpr int kStatus = 10;
constexpr int kDigits = 11;
constexpr int kFree = 12;
constexpr int kButton = 13;
constexpr int kOtherButton = 14;
constexpr int kIconId = 128;

constexpr DWORD kField = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// The tests lean on the differences between the entries: kDigits is centred and takes digits
// alone, while kFree has neither style. Their order is also the order in which Tab is expected to
// move.
constexpr ui_port::ControlTemplate kControls[] = {
    {kStatus, ControlClass::Static, u"status", 7, 7, 161, 11, SS_LEFT | WS_GROUP, WS_EX_CLIENTEDGE},
    {kDigits, ControlClass::Edit, u"", 26, 21, 55, 12, kField | ES_NUMBER | ES_CENTER, 0},
    {kFree, ControlClass::Edit, u"", 103, 21, 55, 12, kField, 0},
    {kButton, ControlClass::Button, u"go", 11, 51, 70, 27, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {IDC_STATIC, ControlClass::Static, u"label", 13, 38, 30, 8, SS_LEFT, 0},
    {kOtherButton, ControlClass::Button, u"other", 90, 51, 70, 27, BS_PUSHBUTTON | WS_TABSTOP, 0},
};

// Measured in dialog units, which the back end turns into pixels by the font named here. There is
// a system menu but no minimise or maximise box, and WS_EX_ACCEPTFILES lets drops in.
constexpr ui_port::DialogTemplate kTemplate = {
    u"Probe",
    0,
    0,
    175,
    85,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS,
    WS_EX_APPWINDOW | WS_EX_ACCEPTFILES,
    {u"MS Shell Dlg", 9, 0, false, 1},
    kControls};

// What one message carried. After a drop, wParam is a handle already released, so tests look at
// droppedPaths instead.
struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::vector<std::u16string> droppedPaths;
};

// Takes over the handle: it is finished before the paths are returned, so the caller must not use
// it again.
std::vector<std::u16string> ReadAndReleaseDrop(HDROP drop) {
  std::vector<std::u16string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length comes without the NUL, so one more unit is reserved and then cut off by the count
    // of the second query. "/tmp/a b.png" takes a buffer of 13 units and ends with 12.
    std::u16string path(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(path);
  }
  DragFinish(drop);
  return paths;
}

// Records every message but painting; reads and releases drops; ends the
// dialog on IDOK and IDCANCEL. onCommand runs for every other command.
class RecordingProcedure final : public win32_port::WindowProcedure {
 public:
  explicit RecordingProcedure(ui_qt::QtBackend& backend) : backend_(backend) {}

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Paints come whenever Qt redraws, so recording them would upset the exact message counts that
    // the tests compare.
    if (message == WM_PAINT) return backend_.DefaultProcedure(window, message, wParam, lParam);
    Received received{message, wParam, lParam, {}};
    if (message == WM_DROPFILES) received.droppedPaths = ReadAndReleaseDrop(reinterpret_cast<HDROP>(wParam));
    // Recorded before the handlers below run, so the message is kept even if onCommand throws, and
    // input handled from within it is listed after it.
    messages.push_back(received);
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      backend_.EndModal(window, LOWORD(wParam));
    } else if (message == WM_COMMAND && onCommand) {
      // Runs inside the delivery of the message, so what it throws leaves through HandleMessage
      // into the back end.
      onCommand(LOWORD(wParam));
    }
    return backend_.DefaultProcedure(window, message, wParam, lParam);
  }

  std::vector<Received> Commands() const {
    std::vector<Received> commands;
    for (const Received& received : messages) {
      if (received.message == WM_COMMAND) commands.push_back(received);
    }
    return commands;
  }

  std::vector<Received> messages;
  // May be empty, in which case commands are just recorded.
  std::function<void(int)> onCommand;

 private:
  ui_qt::QtBackend& backend_;
};

// Counts the paint events of widget for as long as it lives.
std::unique_ptr<QObject> PaintCounter(QWidget& widget, int& count) {
  class Counter final : public QObject {
   public:
    explicit Counter(int& count) : count_(count) {}
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count_;
      // Returning false lets the event go on to the widget, so counting does not stop the
      // painting.
      return false;
    }

   private:
    int& count_;
  };
  // The counter keeps a reference to count, which therefore has to outlive it. Qt drops an event
  // filter by itself when the filter object is destroyed.
  auto counter = std::make_unique<Counter>(count);
  widget.installEventFilter(counter.get());
  return counter;
}

std::unique_ptr<QMimeData> UriListData(const QByteArray& uriList) {
  auto data = std::make_unique<QMimeData>();
  // The list is set as raw bytes, so percent escapes, comment lines and bytes that are not UTF-8
  // reach the window as the test wrote them.
  data->setData(QStringLiteral("text/uri-list"), uriList);
  return data;
}

class QtBackendTest : public testing::Test {
 protected:
  // A destructor's body runs before the members are destroyed, so the back end and the procedure
  // still exist while the dialog is torn down.
  ~QtBackendTest() override { backend.DestroyDialogWindow(dialog); }

  QWidget* Window() const { return backend.WidgetOf(dialog); }
  HWND Item(int id) { return backend.GetDlgItem(dialog, id); }
  template <typename Widget>
  Widget* Control(int id) {
    // Gives null when the widget is of another class, which is why tests check the pointer before
    // reading styles from it.
    return qobject_cast<Widget*>(backend.WidgetOf(Item(id)));
  }

  // Sends a drag over the window and a drop, as a file manager does; tells
  // whether the window took the drag.
  bool DragAndDrop(const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    const QPoint centre = Window()->rect().center();
    // sendEvent delivers at once, without the event queue, so the window's answer can be read from
    // the event right after the call.
    QDragEnterEvent enter(centre, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Window(), &enter);
    const bool accepted = enter.isAccepted();
    EXPECT_TRUE(!accepted || enter.dropAction() == Qt::CopyAction) << "a drop is only ever a copy";
    // The drop is sent even when the drag was refused, so that tests can show that no message
    // comes of it.
    QDropEvent drop(QPointF(centre), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Window(), &drop);
    return accepted;
  }

  // Declared ahead of the back end that is built from it, and so destroyed after it: QApplication
  // needs an argc that stays valid for as long as it lives.
  int argc = 0;
  ui_qt::QtBackend backend{argc, nullptr};
  ui_port::BackendInstallation installation{backend};
  RecordingProcedure procedure{backend};
  // Needs both backend and procedure, so it must stay below them; the destructor hands it back to
  // the back end.
  HWND dialog = backend.CreateDialogWindow(kTemplate, nullptr, procedure);
  // Comes last because its timer needs the application to exist. The time limit starts here and
  // covers the whole test, not each loop.
  ui_qt_test::ModalWatchdog watchdog;
};

TEST_F(QtBackendTest, PlacesTheDialogAndItsControlsInDialogUnitsOfItsFont) {
  ASSERT_NE(Window(), nullptr);
  const QFont font = Window()->font();
  EXPECT_EQ(font.pointSize(), 9);
  const QFontMetrics metrics(font);
  // Adding half the divisor rounds to the nearest pixel. With an average character width of 7, 175
  // units give (1225 + 2) / 4 = 306; with a height of 15, 85 units give (1275 + 4) / 8 = 159.
  const auto across = [&](int units) { return (units * metrics.averageCharWidth() + 2) / 4; };
  const auto down = [&](int units) { return (units * metrics.height() + 4) / 8; };

  EXPECT_EQ(Window()->minimumSize(), Window()->maximumSize()) << "fixed size";
  EXPECT_EQ(Window()->size(), QSize(across(175), down(85)));
  for (const ui_port::ControlTemplate& control : kControls) {
    // IDC_STATIC marks a label without an id of its own, so it is not looked up by id.
    if (control.id == IDC_STATIC) continue;
    EXPECT_EQ(backend.WidgetOf(Item(control.id))->geometry(),
              QRect(across(control.x), down(control.y), across(control.cx), down(control.cy)))
        << "control " << control.id;
  }
}

TEST_F(QtBackendTest, ControlsLookAsTheirStylesSay) {
  const Qt::WindowFlags flags = Window()->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(Window()->windowTitle(), "Probe");

  const auto* status = Control<QLabel>(kStatus);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->frameShadow(), QFrame::Sunken);
  EXPECT_NE(status->frameShape(), QFrame::NoFrame);
  // Plain text keeps Qt from reading a status text that looks like markup as rich text.
  EXPECT_EQ(status->textFormat(), Qt::PlainText);
  EXPECT_EQ(status->text(), "status");

  const auto* digits = Control<QLineEdit>(kDigits);
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(digits->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_TRUE(digits->hasFrame());
  EXPECT_FALSE(digits->validator()) << "pasted text must not be filtered";
  EXPECT_EQ(Control<QLineEdit>(kFree)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

  const auto* button = Control<QPushButton>(kButton);
  ASSERT_NE(button, nullptr);
  // In a QDialog an auto-default button can take an Enter pressed in another control, whereas here
  // Enter in a field has to mean IDOK.
  EXPECT_FALSE(button->autoDefault());
  EXPECT_FALSE(button->isDefault());
  EXPECT_EQ(button->text(), "go");
}

TEST_F(QtBackendTest, ADropReachesTheDialogAsItsPathsInOrderKeepingBytesThatAreNotUtf8) {
  // The line starting with # is a comment in a URI list and gives no path, and localhost counts as
  // this machine. %E5%9B%BE is the UTF-8 form of U+56FE, while the stray byte %FF arrives as the
  // lone surrogate \xDCFF.
  const auto data = UriListData("file:///tmp/a%20b.png\r\n# a comment\r\nfile://localhost/tmp/%E5%9B%BE%FF.bmp\r\n");
  EXPECT_TRUE(DragAndDrop(*data));

  ASSERT_EQ(procedure.messages.size(), 1u);
  EXPECT_EQ(procedure.messages[0].message, static_cast<UINT>(WM_DROPFILES));
  EXPECT_EQ(procedure.messages[0].droppedPaths,
            (std::vector<std::u16string>{u"/tmp/a b.png", u"/tmp/\u56FE\xDCFF.bmp"}));
}

TEST_F(QtBackendTest, DragsWithoutLocalFilesOrThatCannotBeCopiedAreRefused) {
  // Neither entry is a local file: one is a web address, the other names a different host.
  EXPECT_FALSE(DragAndDrop(*UriListData("https://example.org/a.png\r\nfile://server/b.png\r\n")));
  // A path offered as plain text is not a URI list, so it does not count as a file.
  auto text = std::make_unique<QMimeData>();
  text->setText("/tmp/a.png");
  EXPECT_FALSE(DragAndDrop(*text));
  // The file is local, but the source offers a move alone, and the window takes copies.
  EXPECT_FALSE(DragAndDrop(*UriListData("file:///tmp/a.png\r\n"), Qt::MoveAction));
  EXPECT_TRUE(procedure.messages.empty());
}

TEST_F(QtBackendTest, AClickOnTheButtonIsBnClickedWithItsHandleAndNothingWhenDisabled) {
  QTest::mouseClick(Control<QPushButton>(kButton), Qt::LeftButton);
  ASSERT_EQ(procedure.Commands().size(), 1u);
  EXPECT_EQ(procedure.Commands()[0].wParam, MAKEWPARAM(kButton, BN_CLICKED));
  EXPECT_EQ(procedure.Commands()[0].lParam, reinterpret_cast<LPARAM>(Item(kButton)));

  // EnableWindow answers whether the window was disabled before, so FALSE is right for a button
  // that was enabled.
  EXPECT_FALSE(EnableWindow(Item(kButton), FALSE)) << "it was enabled";
  EXPECT_FALSE(IsWindowEnabled(Item(kButton)));
  QTest::mouseClick(Control<QPushButton>(kButton), Qt::LeftButton);
  // The count is still 1: the click on the disabled button added no command.
  EXPECT_EQ(procedure.Commands().size(), 1u);
}

TEST_F(QtBackendTest, ADigitsOnlyFieldTakesDigitsFromTheKeyboardAndPastedTextAsItIs) {
  QLineEdit* digits = Control<QLineEdit>(kDigits);
  QTest::keyClicks(digits, "-1a2 3.");
  EXPECT_EQ(digits->text(), "123");
  QApplication::clipboard()->setText("-4x");
  // Pasting goes through the real clipboard and the Ctrl+V shortcut, and adds to the typed 123
  // without dropping the minus sign or the letter.
  QTest::keyClick(digits, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(digits->text(), "123-4x");
  QTest::keyClick(digits, Qt::Key_Backspace);
  EXPECT_EQ(digits->text(), "123-4");

  QTest::keyClicks(Control<QLineEdit>(kFree), "-1a");
  EXPECT_EQ(Control<QLineEdit>(kFree)->text(), "-1a");
}

TEST_F(QtBackendTest, TextsGoInAndOutUnitForUnit) {
  // The lone surrogate checks that no conversion replaces it on the way in or out. The hyphen
  // after it ends the hex escape.
  const std::u16string text = u"\u5DF2\xDCFF-x";
  EXPECT_TRUE(SetWindowTextW(Item(kStatus), text.c_str()));
  EXPECT_EQ(backend.GetWindowText(Item(kStatus)), text);
  EXPECT_TRUE(SetWindowTextW(dialog, u"Vorlane v0.1.0"));
  EXPECT_EQ(Window()->windowTitle(), "Vorlane v0.1.0");
  EXPECT_EQ(backend.GetWindowText(Item(kFree)), u"");
}

// press gets both the window and the focused control because the cases act on different ones: keys
// go to the control, the close box belongs to the window.
struct EndingCase {
  const char* name;
  int focusedControl;
  std::function<void(QWidget& window, QWidget& focused)> press;
  INT_PTR result;
};

void PrintTo(const EndingCase& ending, std::ostream* out) { *out << ending.name; }

class QtBackendEndingTest : public QtBackendTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(QtBackendEndingTest, EndsTheDialog) {
  SetFocus(Item(GetParam().focusedControl));
  // Queued before RunModal and run from its loop, so the focus set above is checked again once the
  // dialog is shown.
  WhenRunning([this] {
    EXPECT_EQ(GetFocus(), Item(GetParam().focusedControl));
    GetParam().press(*Window(), *backend.WidgetOf(Item(GetParam().focusedControl)));
  });
  EXPECT_EQ(backend.RunModal(dialog), GetParam().result);
  ASSERT_FALSE(procedure.Commands().empty());
  // The result is itself the id of the command, so IDOK or IDCANCEL is expected in both places.
  // lParam is 0 because no button control stands behind these commands.
  EXPECT_EQ(procedure.Commands().back().wParam, MAKEWPARAM(GetParam().result, BN_CLICKED));
  EXPECT_EQ(procedure.Commands().back().lParam, 0);
  EXPECT_FALSE(Window()->isVisible());
}

// Qt has separate key codes for the main Return key and the keypad's Enter, so each gets a case.
INSTANTIATE_TEST_SUITE_P(
    Keys, QtBackendEndingTest,
    testing::Values(EndingCase{"EnterInAField", kDigits,
                               [](QWidget&, QWidget& focused) { QTest::keyClick(&focused, Qt::Key_Return); }, IDOK},
                    EndingCase{"KeypadEnterInAField", kFree,
                               [](QWidget&, QWidget& focused) { QTest::keyClick(&focused, Qt::Key_Enter); }, IDOK},
                    EndingCase{"Escape", kDigits,
                               [](QWidget&, QWidget& focused) { QTest::keyClick(&focused, Qt::Key_Escape); }, IDCANCEL},
                    EndingCase{"CloseBox", kFree, [](QWidget& window, QWidget&) { window.close(); }, IDCANCEL}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST_F(QtBackendTest, EnterOnAButtonClicksItAndTabFollowsTheTemplateOrder) {
  SetFocus(Item(kDigits));
  WhenRunning([this] {
    // Until the window is active, QApplication::focusWidget() can be null, and the keys below are
    // sent to whatever it returns.
    ui_qt_test::WaitUntilActive(Window());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(GetFocus(), Item(kFree));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(GetFocus(), Item(kButton));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // One command shows that the two Tabs sent none. If this fails, the Escape below is never
    // pressed and the watchdog has to end the loop.
    ASSERT_EQ(procedure.Commands().size(), 1u);
    EXPECT_EQ(procedure.Commands()[0].wParam, MAKEWPARAM(kButton, BN_CLICKED));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(backend.RunModal(dialog), IDCANCEL);
}

TEST_F(QtBackendTest, ADisabledButtonLosesTheFocusAndEnterThenMeansOk) {
  SetFocus(Item(kButton));
  WhenRunning([this] {
    ui_qt_test::WaitUntilActive(Window());
    EXPECT_EQ(GetFocus(), Item(kButton));
    EnableWindow(Item(kButton), FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EnableWindow(Item(kButton), TRUE);
    EXPECT_EQ(GetFocus(), nullptr);
    // Sent to the window itself, since no control has the focus after the button was disabled, and
    // enabling it does not bring the focus back. Enter then means IDOK, not a click on the button.
    QTest::keyClick(Window(), Qt::Key_Return);
  });
  EXPECT_EQ(backend.RunModal(dialog), IDOK);
  EXPECT_EQ(procedure.Commands().size(), 1u);
}

TEST_F(QtBackendTest, InputAfterTheEndIsDropped) {
  // All the steps run in one callback, so the input after the Escape arrives before RunModal has
  // had a chance to return.
  WhenRunning([this] {
    QTest::keyClick(Window(), Qt::Key_Escape);
    QTest::keyClick(Window(), Qt::Key_Return);
    QTest::mouseClick(Control<QPushButton>(kButton), Qt::LeftButton);
    DragAndDrop(*UriListData("file:///tmp/a.png\r\n"));
  });
  EXPECT_EQ(backend.RunModal(dialog), IDCANCEL);
  // Just the IDCANCEL of the Escape; the Enter, the click and the drop leave no message.
  EXPECT_EQ(procedure.messages.size(), 1u);
}

// Input that comes while a handler runs: posted to Qt's queue, as the window
// system's events wait for the busy thread.
void PostClick(QWidget& widget) {
  const QPointF centre = QRectF(widget.rect()).center();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // The event queue takes ownership of posted events, so they are made with new and not deleted
    // here. The release carries NoButton, as that field tells which buttons are still down after
    // the event.
    QCoreApplication::postEvent(
        &widget, new QMouseEvent(type, centre, widget.mapToGlobal(centre), Qt::LeftButton,
                                 type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  }
}

void PostKey(QWidget& widget, Qt::Key key, const QString& text) {
  // A press and a release, which PeekMessageW is later expected to report as WM_KEYDOWN and
  // WM_KEYUP.
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QCoreApplication::postEvent(&widget, new QKeyEvent(type, key, Qt::NoModifier, text));
  }
}

TEST_F(QtBackendTest, PeekMessageTakesWaitingInputInOrderAndWhatItLeavesIsDeliveredLater) {
  std::vector<MSG> peeked;
  procedure.onCommand = [&](int id) {
    // The click posted below brings a command of its own later, and this check keeps it from
    // posting the input again.
    if (id != kOtherButton) return;
    PostKey(*Control<QLineEdit>(kFree), Qt::Key_7, "7");
    PostClick(*Control<QPushButton>(kButton));
    MSG message{};
    // PM_NOREMOVE leaves the key in the queue, so the loop after it still finds the same key press
    // first.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN) << "looking leaves it waiting";
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) peeked.push_back(message);
    EXPECT_FALSE(PeekMessageW(&message, Item(kStatus), 0, 0, PM_NOREMOVE)) << "nothing for the label";
    // The key filter has passed over the mouse click, so it is still waiting for the button after
    // the keys are gone.
    ASSERT_TRUE(PeekMessageW(&message, Item(kButton), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_LBUTTONDOWN);
  };
  WhenRunning([this] {
    QTest::mouseClick(Control<QPushButton>(kOtherButton), Qt::LeftButton);
    // Delivers the click left in the queue before the Escape ends the dialog, after which input
    // would be ignored.
    QCoreApplication::processEvents();
    QTest::keyClick(Window(), Qt::Key_Escape);
  });
  EXPECT_EQ(backend.RunModal(dialog), IDCANCEL);

  ASSERT_EQ(peeked.size(), 2u);
  EXPECT_EQ(peeked[0].message, WM_KEYDOWN);
  EXPECT_EQ(peeked[1].message, WM_KEYUP);
  EXPECT_EQ(peeked[0].hwnd, Item(kFree));
  EXPECT_EQ(Control<QLineEdit>(kFree)->text(), "") << "the keys taken never arrive";
  // In order: the click that started the handler, the click it left waiting, and the Escape.
  ASSERT_EQ(procedure.Commands().size(), 3u) << "the click left waiting arrives after the handler";
  EXPECT_EQ(procedure.Commands()[1].wParam, MAKEWPARAM(kButton, BN_CLICKED));
}

TEST_F(QtBackendTest, UpdateWindowPaintsAtOnceAndTheWaitCursorShowsOverEveryControl) {
  int statusPaints = 0;
  const std::unique_ptr<QObject> counter = PaintCounter(*Control<QLabel>(kStatus), statusPaints);
  WhenRunning([&] {
    // Lets the paints due from showing the dialog happen first, so that they are not counted as
    // the effect of the change below.
    QCoreApplication::processEvents();
    const int before = statusPaints;
    SetWindowTextW(Item(kStatus), u"changed");
    EXPECT_EQ(statusPaints, before) << "not before the loop runs";
    EXPECT_TRUE(UpdateWindow(Item(kStatus)));
    // Exactly one more paint: the change of text had only been scheduled, and UpdateWindow carries
    // it out before it returns.
    EXPECT_EQ(statusPaints, before + 1);

    // SetCursor returns the cursor it replaces. The wait cursor becomes Qt's override cursor,
    // which covers every widget, and putting the arrow back removes the override altogether.
    const HCURSOR arrow = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(arrow, LoadCursorW(nullptr, IDC_ARROW));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(SetCursor(arrow), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "each control shows its own cursor again";
    QTest::keyClick(Window(), Qt::Key_Escape);
  });
  backend.RunModal(dialog);
}

TEST_F(QtBackendTest, AnEndBeforeTheRunReturnsAtOnceWithoutShowing) {
  // The result is kept until the run asks for it, so RunModal returns 7 without entering a loop.
  backend.EndModal(dialog, 7);
  EXPECT_EQ(backend.RunModal(dialog), 7);
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_EQ(backend.RunModal(reinterpret_cast<HWND>(0x1)), -1) << "not a dialog";
}

TEST_F(QtBackendTest, AnExceptionFromAHandlerEndsTheRunAndIsThrownFromIt) {
  procedure.onCommand = [](int) { throw std::runtime_error("handler failed"); };
  WhenRunning([this] { QTest::mouseClick(Control<QPushButton>(kButton), Qt::LeftButton); });
  // Qt does not support exceptions passing through its event loop, so the error has to be carried
  // past it and raised from RunModal.
  EXPECT_THROW(backend.RunModal(dialog), std::runtime_error);

  // The throwing handler is taken out first; the second run then shows that neither the old error
  // nor the ended state has stayed behind.
  procedure.onCommand = nullptr;
  WhenRunning([this] { QTest::keyClick(Window(), Qt::Key_Escape); });
  EXPECT_EQ(backend.RunModal(dialog), IDCANCEL) << "the dialog runs again";
}

TEST_F(QtBackendTest, AMessageBoxIsModalOwnedByItsWindowWithoutIconAndOneOkButton) {
  bool seen = false;
  // MessageBoxW blocks in a loop of its own, so the checks are queued beforehand and run from
  // inside that loop.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->parentWidget(), Window());
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8("标题"));
    // The tags have to appear as typed, which shows that the text is not read as rich text.
    EXPECT_EQ(box->text(), "<b>not markup</b>\nsecond line");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
    // Closes the box. Without this click MessageBoxW would wait until the watchdog ended its loop.
    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
  });
  EXPECT_EQ(MessageBoxW(dialog, u"<b>not markup</b>\nsecond line", u"标题", MB_OK), IDOK);
  // Shows that the callback got as far as finding the box, as its checks would otherwise be missed
  // in silence.
  EXPECT_TRUE(seen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtBackendTest, TheIconsOfWmSetIconComeFromTheIconResource) {
  const HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(kIconId));
  EXPECT_EQ(SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
  // WM_SETICON returns the icon it replaces. This is still 0 after the big icon was set, as the
  // two are kept apart; setting the big one again returns the first handle.
  EXPECT_EQ(SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)),
            reinterpret_cast<LRESULT>(icon));
  const QList<QSize> sizes = Window()->windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)) && sizes.contains(QSize(48, 48)))
      << sizes.size() << " sizes";
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 16);
}

}  // namespace
