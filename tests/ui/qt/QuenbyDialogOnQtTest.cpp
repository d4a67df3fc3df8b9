// The main dialog through the framework on real Qt widgets: drops as a file
// manager makes them, clicks on the real button, real message boxes.
#include "ModalSteps.h"
#include "app/QuenbyApp.h"
#include "app/QuenbyDlg.h"
#include "app/Resource.h"
#include "app/Resources.h"
#include "support/ScopedModuleResources.h"
#include "support/ScopedWin32Seams.h"
#include "support/TempDir.h"
#include "ui/qt/ElidedLabel.h"
#include "ui/qt/QtBackend.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The executable's one application object.
CQuenbyApp theApp;

namespace {

using ui_qt_test::WhenRunning;

// A 24-bit bottom-up BMP of this size, every pixel grey.
std::vector<unsigned char> GreyBmp(std::int32_t width, std::int32_t height) {
  // BMP rows are padded to a multiple of four bytes. Ten pixels take 30 bytes: 30 + 3 = 33, and
  // clearing the low two bits gives a stride of 32.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t pixelBytes = stride * static_cast<std::uint32_t>(height);
  std::vector<unsigned char> bytes;
  // Appends the low size bytes of value, lowest byte first as BMP stores its numbers: put(54, 4)
  // adds 36 00 00 00 in hex.
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  bytes.push_back('B');
  bytes.push_back('M');
  // The file size counts both headers (14 + 40 = 54 bytes) and the padded rows. GreyBmp(4, 3) has
  // a stride of 12, so 36 pixel bytes and 90 in the file.
  put(54 + pixelBytes, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  // A positive height is what makes the rows bottom-up; BMP marks top-down rows with a negative
  // one.
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(pixelBytes, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  // The row padding is filled with the same value as the pixels, which does no harm because
  // padding carries no picture data.
  bytes.insert(bytes.end(), pixelBytes, 0x80);
  return bytes;
}

// Width and height from a BMP's information header.
QSize BmpSize(const std::vector<unsigned char>& bytes) {
  // Joins four bytes, lowest first. at() throws on a file too short to hold the header, so a
  // truncated result fails the test instead of being read past its end. The top byte is made
  // unsigned before the shift by 24, which could overflow an int.
  const auto field = [&bytes](std::size_t at) {
    return static_cast<int>(static_cast<std::uint32_t>(bytes.at(at)) | (bytes.at(at + 1) << 8) |
                            (bytes.at(at + 2) << 16) | (static_cast<std::uint32_t>(bytes.at(at + 3)) << 24));
  };
  // The width follows the 14-byte file header and the 4-byte size of the information header, so it
  // starts at 18, and the height at 22.
  return QSize(field(18), field(22));
}

// Holds what a dialog needs around it and the helpers that reach its widgets through their window
// handles. A test queues its steps with WhenRunning, then calls DoModal, which blocks while the
// steps run inside its loop. The steps must close the dialog themselves. An ASSERT that fails in
// them leaves just the lambda, so the dialog then stays open until the watchdog ends the loop.
class QtQuenbyDialogTest : public testing::Test {
 protected:
  QWidget* Window(const CQuenbyDlg& dialog) const { return backend.WidgetOf(dialog.m_hWnd); }
  template <typename Widget>
  Widget* Control(const CQuenbyDlg& dialog, int id) const {
    // Null when the control's widget is of another class than Widget. Callers that use the result
    // without a check rely on the id and the class belonging together.
    return qobject_cast<Widget*>(backend.WidgetOf(::GetDlgItem(dialog.m_hWnd, id)));
  }

  // Drops the files as a file manager does: percent-encoded file URIs.
  void Drop(const CQuenbyDlg& dialog, const std::vector<std::filesystem::path>& files) {
    QByteArray uriList;
    for (const std::filesystem::path& file : files) {
      const std::string& bytes = file.native();
      uriList += "file://" + QByteArray(bytes.data(), qsizetype(bytes.size())).toPercentEncoding("/") + "\r\n";
    }
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    QWidget* window = Window(dialog);
    // The enter event comes before the drop, as in a real drag. sendEvent delivers at once, so
    // data may live on the stack, and the dialog has handled the drop when this helper returns.
    QDragEnterEvent enter(window->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(window->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
  }

  QString StatusText(const CQuenbyDlg& dialog) const { return Control<QLabel>(dialog, IDC_STATUS_TEXT)->text(); }
  // The text of the status line's tip, as it is shown.
  QString StatusTip(const CQuenbyDlg& dialog) const {
    // The tip is held as HTML. Turning it back into plain text lets a test compare it with a path
    // that itself contains characters such as < or &.
    return QTextDocumentFragment::fromHtml(Control<QLabel>(dialog, IDC_STATUS_TEXT)->toolTip()).toPlainText();
  }

  // The order of these members matters: the folder must exist before the module path is made from
  // it, and the back end before it is installed. Destruction runs the other way, so the back end
  // is uninstalled before it goes, and the folder is removed last.
  test_support::TempDir temp;
  test_support::ScopedModuleFileName executable{test_support::Wide(temp / "vorlane")};
  test_support::ScopedModuleResources resources{QuenbyResources()};
  int argc = 0;
  ui_qt::QtBackend backend{argc, nullptr};
  ui_port::BackendInstallation installation{backend};
  ui_qt_test::ModalWatchdog watchdog;
};

// The focus is part of what is checked here, so the steps first wait for the window to become
// active; before that focusWidget() may be null.
TEST_F(QtQuenbyDialogTest, StartsWithTitleIconStatusEmptyFieldsFocusOnTopAndTheButtonDisabled) {
  CQuenbyDlg dialog;
  WhenRunning([&] {
    ui_qt_test::WaitUntilActive(Window(dialog));
    // VORLANE_VERSION has to be a string literal: the compiler joins it to the text before it.
    EXPECT_EQ(Window(dialog)->windowTitle(), "Vorlane v" VORLANE_VERSION);
    EXPECT_FALSE(Window(dialog)->windowIcon().isNull());
    EXPECT_EQ(StatusText(dialog), QString::fromUtf8("请把图片拖曳到此处："));
    for (const int field : {IDC_EDIT_TOP, IDC_EDIT_BOTTOM, IDC_EDIT_LEFT, IDC_EDIT_RIGHT}) {
      EXPECT_EQ(Control<QLineEdit>(dialog, field)->text(), "") << field;
    }
    EXPECT_EQ(QApplication::focusWidget(), Control<QLineEdit>(dialog, IDC_EDIT_TOP));
    EXPECT_FALSE(Control<QPushButton>(dialog, IDC_BUTTON_TRIM)->isEnabled());
    EXPECT_EQ(Control<QPushButton>(dialog, IDC_BUTTON_TRIM)->text(), QString::fromUtf8("开始裁边"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  // Runs the steps queued above. The Escape at their end makes it return IDCANCEL.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// One file name in two forms: bytes as the file system stores it, shown as the status line must
// give it in UTF-16. name becomes part of the test's name, so it may hold just letters, digits and
// underscores.
struct DroppedName {
  const char* name;
  std::string bytes;
  std::u16string shown;
};

// GoogleTest finds this function by the type of its argument and prints the case's name in
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const DroppedName& droppedName, std::ostream* out) { *out << droppedName.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class QtQuenbyDialogDropTest : public QtQuenbyDialogTest, public testing::WithParamInterface<DroppedName> {};

TEST_P(QtQuenbyDialogDropTest, ADroppedFileIsSelectedAndTheStatusShowsItsName) {
  const std::filesystem::path file = temp / GetParam().bytes;
  test_support::WriteFileBytes(file, GreyBmp(4, 3));
  CQuenbyDlg dialog;
  WhenRunning([&] {
    Drop(dialog, {file});
    const std::u16string expected = u"已选择图片：" + GetParam().shown;
    // The comparison is made on UTF-16 code units, so the lone surrogates of the NotUtf8 case are
    // compared as they are, without passing through UTF-8.
    EXPECT_EQ(StatusText(dialog), QStringView(expected).toString());
    EXPECT_TRUE(Control<QPushButton>(dialog, IDC_BUTTON_TRIM)->isEnabled());
    // The key is sent straight to the window, so this test need not wait for the window to be
    // active.
    QTest::keyClick(Window(dialog), Qt::Key_Escape);
  });
  dialog.DoModal();
  // The selection is still there after the dialog has closed. The size is asserted first because
  // front() on an empty selection would be undefined.
  ASSERT_EQ(dialog.GetSelection().size(), 1u);
  EXPECT_EQ(dialog.GetSelection().front(), test_support::Wide(file).c_str());
}

// In the NotUtf8 case the bytes FF and FE cannot begin a UTF-8 character. Each is shown as a lone
// low surrogate that carries the byte, DCFF and DCFE, so that different names stay different.
INSTANTIATE_TEST_SUITE_P(Names, QtQuenbyDialogDropTest,
                         testing::Values(DroppedName{"Ascii", "photo.BMP", u"photo.BMP"},
                                         DroppedName{"Chinese", "\xE7\x85\xA7\xE7\x89\x87 1.bmp", u"照片 1.bmp"},
                                         DroppedName{"NotUtf8", "\xFF\xFEpic.bmp", u"\xDCFF\xDCFEpic.bmp"}),
                         [](const testing::TestParamInfo<DroppedName>& info) { return std::string(info.param.name); });

TEST_F(QtQuenbyDialogTest, AClickOnTheTrimButtonTrimsTheDroppedFileInPlace) {
  const std::filesystem::path file = temp / "a.bmp";
  test_support::WriteFileBytes(file, GreyBmp(10, 8));
  CQuenbyDlg dialog;
  WhenRunning([&] {
    Drop(dialog, {file});
    QTest::keyClicks(Control<QLineEdit>(dialog, IDC_EDIT_TOP), "1");
    QTest::keyClicks(Control<QLineEdit>(dialog, IDC_EDIT_BOTTOM), "2");
    QTest::keyClicks(Control<QLineEdit>(dialog, IDC_EDIT_LEFT), "3");
    QTest::keyClicks(Control<QLineEdit>(dialog, IDC_EDIT_RIGHT), "4");
    QTest::mouseClick(Control<QPushButton>(dialog, IDC_BUTTON_TRIM), Qt::LeftButton);
    // The click returns after the trim has ended, so the file can be read at once. Width 10 - 3 -
    // 4 = 3 and height 8 - 1 - 2 = 5.
    EXPECT_EQ(BmpSize(test_support::ReadFileBytes(file)), QSize(3, 5));
    EXPECT_TRUE(Control<QPushButton>(dialog, IDC_BUTTON_TRIM)->isEnabled());
    EXPECT_EQ(StatusText(dialog), QString::fromUtf8("已裁剪1张图片"));
    // The count of trimmed files stands until a margin changes; then the line names the selected
    // file again.
    QTest::keyClicks(Control<QLineEdit>(dialog, IDC_EDIT_TOP), "0");
    EXPECT_EQ(StatusText(dialog), QString::fromUtf8("已选择图片：a.bmp")) << "a margin was edited";
    QTest::keyClick(Window(dialog), Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(QtQuenbyDialogTest, AFailedTrimShowsAModalBoxOwnedByTheDialogThatCanBeClosed) {
  CQuenbyDlg dialog;
  bool boxSeen = false;
  WhenRunning([&] {
    // The file is never created, so it can be dropped and selected but the trim fails on it.
    Drop(dialog, {temp / "missing.png"});
    // This must be set up before the click: the click does not return until the box is closed, and
    // these steps run from a timer inside the box's own loop.
    ui_qt_test::WhenModalOver(Window(dialog), [&](QWidget& modal) {
      auto* box = qobject_cast<QMessageBox*>(&modal);
      ASSERT_NE(box, nullptr);
      // Checked after DoModal. Without it the expectations in this lambda could be skipped
      // unnoticed if no box opened.
      boxSeen = true;
      EXPECT_TRUE(box->isVisible());
      EXPECT_EQ(box->parentWidget(), Window(dialog));
      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
      EXPECT_EQ(box->buttons().size(), 1);
      EXPECT_FALSE(box->text().isEmpty());
      EXPECT_FALSE(Control<QPushButton>(dialog, IDC_BUTTON_TRIM)->isEnabled()) << "busy while the box shows";
      EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the box has the usual cursor";
      // Closes the box, which lets the handler of the trim button finish and the outer mouseClick
      // return.
      QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    });
    QTest::mouseClick(Control<QPushButton>(dialog, IDC_BUTTON_TRIM), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), Window(dialog)) << "the box is gone";
    EXPECT_TRUE(Control<QPushButton>(dialog, IDC_BUTTON_TRIM)->isEnabled());
    EXPECT_EQ(StatusText(dialog), QString::fromUtf8("已裁剪0张图片，出错停止于：missing.png"));
    QTest::keyClick(Window(dialog), Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(boxSeen);
}

// What the window looked like each time the status line or the trim
// button was painted.
struct Painted {
  QString status;
  bool buttonEnabled;
  bool waitCursor;
};

// Watches both widgets through one event filter and notes the window's state at each of their
// paints. It keeps references, so the widgets must outlive it; as a QObject it takes its filter
// off them when it is destroyed. The optional callback lets a test act in the middle of a trim,
// when the test's own steps are blocked in the click.
class PaintRecorder final : public QObject {
 public:
  PaintRecorder(QLabel& status, QPushButton& button, std::function<void(const Painted&)> onPaint = {})
      : status_(status), button_(button), onPaint_(std::move(onPaint)) {
    status.installEventFilter(this);
    button.installEventFilter(this);
  }

  // Each status painted under the wait cursor, in order (a status painted
  // again is one entry).
  std::vector<Painted> WhileWaiting() const {
    std::vector<Painted> waiting;
    for (const Painted& paint : paints_) {
      // Drops repeats that follow one another: paints of 1/3, 1/3, 2/3 give two entries. A status
      // that came back after another one would be listed again.
      if (paint.waitCursor && (waiting.empty() || waiting.back().status != paint.status)) waiting.push_back(paint);
    }
    return waiting;
  }
  // Whether the button was painted greyed before the wait began.
  bool GreyedAtOnce() const {
    // Looks for a disabled button among the paints before the first one under the wait cursor. If
    // the wait cursor was never seen, the whole record is searched.
    const auto waitBegins = std::find_if(paints_.begin(), paints_.end(), [](const Painted& p) { return p.waitCursor; });
    return std::any_of(paints_.begin(), waitBegins, [](const Painted& paint) { return !paint.buttonEnabled; });
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    // The filter runs before the widget handles the event, so this is the state that is about to
    // be painted. Returning false lets the paint go on.
    if (event->type() == QEvent::Paint) {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      paints_.push_back({status_.text(), button_.isEnabled(), cursor != nullptr && cursor->shape() == Qt::WaitCursor});
      // The callback gets a reference into paints_. It must not cause another paint at once,
      // because a growing vector may move its elements; the tests post events, which wait in the
      // queue.
      if (onPaint_) onPaint_(paints_.back());
    }
    return false;
  }

 private:
  QLabel& status_;
  QPushButton& button_;
  std::function<void(const Painted&)> onPaint_;
  std::vector<Painted> paints_;
};

TEST_F(QtQuenbyDialogTest, WhileATrimRunsTheButtonIsGreyedTheCursorWaitsAndTheStatusShowsEachFile) {
  std::vector<std::filesystem::path> files;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
    files.push_back(temp / name);
    test_support::WriteFileBytes(files.back(), GreyBmp(6, 4));
  }
  CQuenbyDlg dialog;
  WhenRunning([&] {
    ui_qt_test::WaitUntilActive(Window(dialog));
    Drop(dialog, files);
    EXPECT_EQ(StatusTip(dialog), "") << "no one path to show";
    // Made after the drop and before the click, so that the record covers the trim.
    const PaintRecorder recorder(*Control<QLabel>(dialog, IDC_STATUS_TEXT),
                                 *Control<QPushButton>(dialog, IDC_BUTTON_TRIM));
    QTest::mouseClick(Control<QPushButton>(dialog, IDC_BUTTON_TRIM), Qt::LeftButton);

    EXPECT_TRUE(recorder.GreyedAtOnce());
    const std::vector<Painted> progress = recorder.WhileWaiting();
    EXPECT_EQ(progress.size(), files.size());
    // The size check above does not stop the test, so the loop is bounded by the shorter list and
    // cannot run past either.
    for (std::size_t i = 0; i < std::min(progress.size(), files.size()); ++i) {
      const std::string expected = "正在裁剪 " + std::to_string(i + 1) + "/3：" + files[i].filename().string();
      EXPECT_EQ(progress[i].status, QString::fromStdString(expected));
      EXPECT_FALSE(progress[i].buttonEnabled) << i;
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(StatusText(dialog), QString::fromUtf8("已裁剪3张图片"));
    EXPECT_TRUE(Control<QPushButton>(dialog, IDC_BUTTON_TRIM)->isEnabled());
    QTest::keyClick(Window(dialog), Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// Queues a click instead of delivering it, as QTest::mouseClick would, so it waits like input
// given to a busy program. Qt takes ownership of posted events, which therefore must come from
// new. The press reports the left button as held, the release no button.
void PostMouseClick(QObject& receiver, QPointF at, QPointF global) {
  QCoreApplication::postEvent(
      &receiver, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      &receiver, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// The keyboard's counterpart: press and release wait in the queue, and text is what a field would
// insert.
void PostKeyPress(QObject& receiver, Qt::Key key, const QString& text) {
  QCoreApplication::postEvent(&receiver, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(&receiver, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

// Expose events that reach a window (the window system asking it to
// repaint a part that was covered), each with what moment told of the
// moment it came.
class ExposeRecorder final : public QObject {
 public:
  // The filter sits on the QWindow, not the widget, because that is where Qt delivers expose
  // events. moment is called when an event arrives, so it must capture things that outlive the
  // recorder.
  ExposeRecorder(QWindow& window, std::function<QString()> moment) : moment_(std::move(moment)) {
    window.installEventFilter(this);
  }
  const std::vector<QString>& Moments() const { return moments_; }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Expose) moments_.push_back(moment_());
    return false;
  }

 private:
  std::function<QString()> moment_;
  std::vector<QString> moments_;
};

// Posts a repaint request, a click and a key while the first file is trimmed, then checks that the
// repaint was served between the two files and that the input had no effect.
TEST_F(QtQuenbyDialogTest, ARepaintAskedForDuringATrimIsServedBeforeTheNextFileWhileInputWaits) {
  const std::vector<std::filesystem::path> files = {temp / "a.bmp", temp / "b.bmp"};
  for (const std::filesystem::path& file : files) test_support::WriteFileBytes(file, GreyBmp(10, 8));
  CQuenbyDlg dialog;
  WhenRunning([&] {
    ui_qt_test::WaitUntilActive(Window(dialog));
    Drop(dialog, files);
    QLineEdit* top = Control<QLineEdit>(dialog, IDC_EDIT_TOP);
    auto* button = Control<QPushButton>(dialog, IDC_BUTTON_TRIM);
    auto* status = Control<QLabel>(dialog, IDC_STATUS_TEXT);
    QTest::keyClicks(top, "1");
    const ExposeRecorder exposes(*Window(dialog)->windowHandle(), [&] {
      // The file itself tells how far the trim has come: b.bmp measures 10 by 8 until its trimmed
      // version is in place.
      const bool secondTrimmed = BmpSize(test_support::ReadFileBytes(files[1])) != QSize(10, 8);
      return status->text() + (secondTrimmed ? " after b.bmp" : " before b.bmp");
    });
    bool asked = false;
    const PaintRecorder recorder(*status, *button, [&](const Painted& paint) {
      // The status can be painted several times for one file; asked makes sure that the events are
      // posted once.
      if (asked || paint.status != QString::fromUtf8("正在裁剪 1/2：a.bmp")) return;
      asked = true;
      // While the first file is trimmed: another window leaves the dialog,
      // and the user clicks and types.
      QCoreApplication::postEvent(Window(dialog)->windowHandle(), new QExposeEvent(QRegion(Window(dialog)->rect())));
      const QPointF centre = QRectF(button->rect()).center();
      PostMouseClick(*button, centre, button->mapToGlobal(centre));
      PostKeyPress(*top, Qt::Key_5, "5");
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(asked);

    ASSERT_FALSE(exposes.Moments().empty());
    // The status already names the second file while that file still has its old size, so the
    // repaint came after the first trim and before the second.
    EXPECT_EQ(exposes.Moments().front().toStdString(), "正在裁剪 2/2：b.bmp before b.bmp") << "between the files";
    // Gives input that was kept in the queue its chance to arrive. Without this a replayed click
    // could come after the checks and go unseen.
    QCoreApplication::processEvents();
    for (const std::filesystem::path& file : files) {
      // One trim with a top margin of 1 leaves 8 - 1 = 7 rows; a replayed click would leave 6.
      EXPECT_EQ(BmpSize(test_support::ReadFileBytes(file)), QSize(10, 7)) << file << " trimmed once";
    }
    EXPECT_EQ(top->text(), "1") << "the key was dropped";
    QTest::keyClick(Window(dialog), Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// Input that the user gave while the trim ran, as it waits in Qt's queue
// for the busy dialog.
struct WaitingInputCase {
  const char* name;
  // Called from inside a paint during the trim, so it has to post its events and not send them.
  std::function<void(QWidget& window, QWidget& topField, QPushButton& trimButton)> post;
};

void PrintTo(const WaitingInputCase& input, std::ostream* out) { *out << input.name; }

class QtQuenbyDialogBusyTest : public QtQuenbyDialogTest, public testing::WithParamInterface<WaitingInputCase> {};

TEST_P(QtQuenbyDialogBusyTest, InputThatCameDuringATrimIsDroppedNotReplayed) {
  const std::filesystem::path file = temp / "a.bmp";
  test_support::WriteFileBytes(file, GreyBmp(10, 8));
  CQuenbyDlg dialog;
  WhenRunning([&] {
    ui_qt_test::WaitUntilActive(Window(dialog));
    Drop(dialog, {file});
    QLineEdit* top = Control<QLineEdit>(dialog, IDC_EDIT_TOP);
    auto* button = Control<QPushButton>(dialog, IDC_BUTTON_TRIM);
    QTest::keyClicks(top, "1");
    bool posted = false;
    const PaintRecorder recorder(*Control<QLabel>(dialog, IDC_STATUS_TEXT), *button, [&](const Painted& paint) {
      // Matches the progress text of any file, and posts the input at its first paint.
      if (posted || !paint.status.startsWith(QString::fromUtf8("正在裁剪"))) return;
      posted = true;
      GetParam().post(*Window(dialog), *top, *button);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(posted);
    QCoreApplication::processEvents();

    EXPECT_EQ(BmpSize(test_support::ReadFileBytes(file)), QSize(10, 7)) << "trimmed once";
    EXPECT_EQ(top->text(), "1");
    QTest::keyClick(Window(dialog), Qt::Key_Escape);
  });
  // A replayed Enter would have ended the dialog with IDOK, so IDCANCEL shows that the Escape
  // above closed it.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "the dialog was still open";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, QtQuenbyDialogBusyTest,
    testing::Values(WaitingInputCase{"ClickOnTheTrimButton",
                                     [](QWidget&, QWidget&, QPushButton& button) {
                                       const QPointF centre = QRectF(button.rect()).center();
                                       PostMouseClick(button, centre, button.mapToGlobal(centre));
                                     }},
                    WaitingInputCase{"ClickThatTheWindowSystemGaveTheWindow",
                                     [](QWidget& window, QWidget&, QPushButton& button) {
                                       // This click goes to the window, so it needs the button's
                                       // place within the window, from geometry(). The case before
                                       // it sends to the button and uses rect(), which starts at
                                       // 0, 0.
                                       const QPointF centre = QRectF(button.geometry()).center();
                                       PostMouseClick(*window.windowHandle(), centre, window.mapToGlobal(centre));
                                     }},
                    WaitingInputCase{"DigitTypedIntoAField",
                                     [](QWidget&, QWidget& top, QPushButton&) { PostKeyPress(top, Qt::Key_5, "5"); }},
                    WaitingInputCase{"Enter", [](QWidget& window, QWidget&,
                                                 QPushButton&) { PostKeyPress(window, Qt::Key_Return, "\r"); }}),
    [](const testing::TestParamInfo<WaitingInputCase>& info) { return std::string(info.param.name); });

struct LongName {
  const char* name;
  std::string bytes;
};

void PrintTo(const LongName& name, std::ostream* out) { *out << name.name; }

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

class QtQuenbyDialogLongNameTest : public QtQuenbyDialogTest, public testing::WithParamInterface<LongName> {};

// The file is not written to disk, since dropping it is enough to show its name. The steps split
// the shown text at the ellipsis and check both parts against the whole text.
TEST_P(QtQuenbyDialogLongNameTest, TheStatusLineCutsTheMiddleBetweenCharactersAndItsTipShowsTheWholePath) {
  const std::filesystem::path file = temp / GetParam().bytes;
  CQuenbyDlg dialog;
  WhenRunning([&] {
    Drop(dialog, {file});
    auto* status = qobject_cast<ui_qt::ElidedLabel*>(Control<QLabel>(dialog, IDC_STATUS_TEXT));
    ASSERT_NE(status, nullptr);
    const QString whole = QString::fromUtf8("已选择图片：") + QString::fromStdString(GetParam().bytes);
    EXPECT_EQ(status->text(), whole) << "the text stays whole";
    EXPECT_EQ(StatusTip(dialog), QString::fromStdString(file.string()));

    const QString shown = status->ShownText();
    EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->TextArea().width());
    const qsizetype mark = shown.indexOf(QChar(0x2026));
    // indexOf gives -1 when nothing was cut, and 0 would mean that nothing is left before the
    // ellipsis; both stop the steps here.
    ASSERT_GT(mark, 0) << shown.toStdString();
    const QString head = shown.left(mark);
    const QString tail = shown.mid(mark + 1);
    EXPECT_TRUE(whole.startsWith(head));
    EXPECT_TRUE(whole.endsWith(tail));
    // Graphemes are what a reader sees as characters. The two checks fail if the cut falls between
    // an e and its combining accent, or between the two UTF-16 halves of an emoji. head.size() is
    // where the cut begins in the whole text, whole.size() - tail.size() where it ends.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, whole);
    characters.setPosition(head.size());
    EXPECT_TRUE(characters.isAtBoundary()) << head.toStdString();
    characters.setPosition(whole.size() - tail.size());
    EXPECT_TRUE(characters.isAtBoundary()) << tail.toStdString();
    QTest::keyClick(Window(dialog), Qt::Key_Escape);
  });
  dialog.DoModal();
}

// SurrogatePairs and Accents use characters of two UTF-16 units each, so a cut by units could
// split one. Markup holds tags and an entity that must come out of the tip as plain text.
INSTANTIATE_TEST_SUITE_P(Names, QtQuenbyDialogLongNameTest,
                         testing::Values(LongName{"Ascii", "holiday-" + Repeated("photograph-", 12) + "0001.png"},
                                         LongName{"SurrogatePairs",
                                                  "smile-" + Repeated("\xF0\x9F\x98\x80", 60) + "-end.png"},
                                         LongName{"Accents", "cafe-" + Repeated("e\xCC\x81", 80) + "-end.png"},
                                         LongName{"Markup", "<b>bold<br>-" + Repeated("&amp;-", 30) + "x.png"}),
                         [](const testing::TestParamInfo<LongName>& info) { return std::string(info.param.name); });

TEST_F(QtQuenbyDialogTest, AShortNameIsShownWhole) {
  CQuenbyDlg dialog;
  WhenRunning([&] {
    Drop(dialog, {temp / "a.png"});
    const auto* status = qobject_cast<ui_qt::ElidedLabel*>(Control<QLabel>(dialog, IDC_STATUS_TEXT));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->ShownText(), QString::fromUtf8("已选择图片：a.png"));
    QTest::keyClick(Window(dialog), Qt::Key_Escape);
  });
  dialog.DoModal();
}

// The rows of an image within area that hold ink: pixels well darker
// than the background.
struct InkRows {
  // -1 stands for no ink, for which Height() gives 0. Both rows are included: ink from row 3 to
  // row 7 is 5 high.
  int top = -1;
  int bottom = -1;
  int Height() const { return top < 0 ? 0 : bottom - top + 1; }
};

InkRows InkRowsOf(const QImage& image, const QRect& area, const QColor& background) {
  InkRows rows;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // Lightness runs from 0 to 255, so faint edge pixels from smoothing do not count. The
      // difference has a sign: the text must be darker than its background to be found.
      if (background.lightness() - image.pixelColor(x, y).lightness() > 96) {
        if (rows.top < 0) rows.top = y;
        rows.bottom = y;
        // One such pixel is enough for a row. bottom moves on with each inked row, so blank rows
        // between a letter and an underscore are part of the height.
        break;
      }
    }
  }
  return rows;
}

// Descenders and underscores of a name in Latin letters after the Chinese
// text: the line is as tall as the Chinese font's, and the label holds it
// whole. CTest runs this at device scales 1, 1.5 and 2.
TEST_F(QtQuenbyDialogTest, TheStatusLineShowsItsGlyphsWhole) {
  CQuenbyDlg dialog;
  WhenRunning([&] {
    Drop(dialog, {temp / "gjpqy_.png"});
    auto* status = qobject_cast<ui_qt::ElidedLabel*>(Control<QLabel>(dialog, IDC_STATUS_TEXT));
    ASSERT_NE(status, nullptr);
    // Asserted so that the picture is sure to contain the descenders and the underscore, and not
    // an ellipsis in their place.
    ASSERT_EQ(status->ShownText(), QString::fromUtf8("已选择图片：gjpqy_.png"));
    const QImage shot = status->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QRect inside = status->contentsRect();
    // Turns the label's inner area into device pixels, rounding inwards so that pixels partly
    // outside are left out. right() is inclusive, hence + 1 for the edge and - 1 afterwards: at
    // ratio 1.5 a right of 160 gives 161 * 1.5 = 241.5, so column 240.
    const QRect insidePixels(
        QPoint(static_cast<int>(std::ceil(inside.left() * ratio)), static_cast<int>(std::ceil(inside.top() * ratio))),
        QPoint(static_cast<int>(std::floor((inside.right() + 1) * ratio)) - 1,
               static_cast<int>(std::floor((inside.bottom() + 1) * ratio)) - 1));
    const QColor background = status->palette().window().color();
    const InkRows shown = InkRowsOf(shot, insidePixels, background);

    // The same text drawn with room to spare above and below.
    QImage whole(QSize(inside.width(), inside.height() * 3) * ratio, QImage::Format_ARGB32);
    // The image is created in device pixels. With the ratio set, the painter takes the label's own
    // coordinates and draws at the same scale as the grab.
    whole.setDevicePixelRatio(ratio);
    whole.fill(background);
    {
      // The painter has a block of its own so that it has finished with the image before the
      // pixels are read.
      QPainter painter(&whole);
      painter.setFont(status->font());
      painter.setPen(status->palette().windowText().color());
      painter.drawText(QRect(0, inside.height(), inside.width(), inside.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       status->ShownText());
    }
    const InkRows unclipped = InkRowsOf(whole, whole.rect(), background);

    // With no ink top would be -1 and the comparisons below would mean nothing.
    ASSERT_GT(shown.Height(), 0);
    EXPECT_GT(shown.top, insidePixels.top()) << "room above the glyphs";
    EXPECT_LT(shown.bottom, insidePixels.bottom()) << "room below the glyphs' bottom rows";
    // One row of difference is allowed, since at a scale such as 1.5 the two drawings may fall
    // differently on the pixel grid.
    EXPECT_GE(shown.Height(), unclipped.Height() - 1) << "no row of the glyphs is cut";
    QTest::keyClick(Window(dialog), Qt::Key_Escape);
  });
  dialog.DoModal();
}

// A way to close the dialog and the value that DoModal must then return.
struct EndingCase {
  const char* name;
  std::function<void(QWidget& window, QWidget& topField)> act;
  INT_PTR result;
};

void PrintTo(const EndingCase& ending, std::ostream* out) { *out << ending.name; }

class QtQuenbyDialogEndingTest : public QtQuenbyDialogTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(QtQuenbyDialogEndingTest, EndsDoModal) {
  CQuenbyDlg dialog;
  // The keys go straight to the field that is passed in, so the window need not be active first.
  WhenRunning([&] { GetParam().act(*Window(dialog), *Control<QLineEdit>(dialog, IDC_EDIT_TOP)); });
  EXPECT_EQ(dialog.DoModal(), GetParam().result);
}

// Enter in a field ends the dialog with IDOK even though no file was selected; Escape and the
// close box both count as cancelling.
INSTANTIATE_TEST_SUITE_P(
    Ways, QtQuenbyDialogEndingTest,
    testing::Values(EndingCase{"EnterInAMarginField",
                               [](QWidget&, QWidget& field) { QTest::keyClick(&field, Qt::Key_Return); }, IDOK},
                    EndingCase{"Escape", [](QWidget&, QWidget& field) { QTest::keyClick(&field, Qt::Key_Escape); },
                               IDCANCEL},
                    EndingCase{"CloseBox", [](QWidget& window, QWidget&) { window.close(); }, IDCANCEL}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
