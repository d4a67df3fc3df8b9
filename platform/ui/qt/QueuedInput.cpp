/*
 * Holds back the keyboard and mouse events that arrive while Qt processes what is pending, and
 * offers them as Win32 messages. The constructor does all the collecting: it installs itself as
 * the application's event filter, runs processEvents once and removes the filter. Peek then
 * searches held_, and the destructor posts what is left back to Qt.
 */
#include "ui/qt/QueuedInput.h"

#include "win32/WindowMessages.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace ui_qt {

namespace {

// How long taking in what has come may go on, when the window system keeps
// sending (a mouse that keeps moving).
constexpr int kTakeInMilliseconds = 100;

UINT ButtonMessage(Qt::MouseButton button, UINT left, UINT right, UINT middle, UINT other) {
  switch (button) {
    case Qt::LeftButton:
      return left;
    case Qt::RightButton:
      return right;
    case Qt::MiddleButton:
      return middle;
    default:
      return other;
  }
}

// The Win32 message of a keyboard or mouse event; none for other events.
std::optional<UINT> InputMessageOf(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const bool pressed = event.type() == QEvent::KeyPress;
      const bool withAlt = static_cast<const QKeyEvent&>(event).modifiers().testFlag(Qt::AltModifier);
      if (withAlt) return pressed ? WM_SYSKEYDOWN : WM_SYSKEYUP;
      return pressed ? WM_KEYDOWN : WM_KEYUP;
    }
    case QEvent::MouseButtonPress:
      return ButtonMessage(static_cast<const QMouseEvent&>(event).button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN,
                           WM_MBUTTONDOWN, WM_XBUTTONDOWN);
    case QEvent::MouseButtonRelease:
      return ButtonMessage(static_cast<const QMouseEvent&>(event).button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP,
                           WM_XBUTTONUP);
    case QEvent::MouseButtonDblClick:
      return ButtonMessage(static_cast<const QMouseEvent&>(event).button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK,
                           WM_MBUTTONDBLCLK, WM_XBUTTONDBLCLK);
    case QEvent::MouseMove:
      return WM_MOUSEMOVE;
    case QEvent::Wheel:
      // Vertical movement wins when both axes turn: (30, 120) gives WM_MOUSEWHEEL, (120, 0) gives
      // WM_MOUSEHWHEEL.
      return static_cast<const QWheelEvent&>(event).angleDelta().y() != 0 ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
    default:
      return std::nullopt;
  }
}

// DragLeave is not included and reaches its receiver as usual.
bool IsDrag(const QEvent& event) {
  return event.type() == QEvent::DragEnter || event.type() == QEvent::DragMove || event.type() == QEvent::Drop;
}

// Key events carry no position, so the cursor's present one is used.
POINT ScreenPoint(const QEvent& event) {
  const QPoint point = event.isSinglePointEvent()
                           ? static_cast<const QSinglePointEvent&>(event).globalPosition().toPoint()
                           : QCursor::pos();
  return POINT{point.x(), point.y()};
}

// Both bounds are inclusive: 0x100 to 0x108 admits WM_KEYDOWN (0x100) but not WM_MOUSEMOVE
// (0x200).
bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

}  // namespace

// addressee is kept by reference but called only while the filter is installed, so it need only
// live until the constructor returns.
QueuedInput::QueuedInput(const Addressee& addressee, Intake intake) : addressee_(addressee) {
  QCoreApplication::instance()->installEventFilter(this);
  if (intake == Intake::Everything) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, kTakeInMilliseconds);
  } else {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
  }
  QCoreApplication::instance()->removeEventFilter(this);
}

// Returning true stops the event here. Input caught at the native window therefore never goes on
// to a widget, and is not held twice.
bool QueuedInput::eventFilter(QObject* receiver, QEvent* event) {
  const std::optional<UINT> message = InputMessageOf(*event);
  if (!message && !IsDrag(*event)) return false;
  const HWND window = addressee_(*receiver, *event);
  if (window == nullptr) return false;
  if (message) {
    // The cast is valid because InputMessageOf names a message only for key, mouse and wheel
    // events. The time keeps the low 32 bits of Qt's timestamp.
    const auto time = static_cast<DWORD>(static_cast<const QInputEvent&>(*event).timestamp());
    // Qt keeps ownership of the event, so a clone is held; the QPointer notices if the receiver
    // dies meanwhile.
    held_.push_back(Held{MSG{window, *message, 0, 0, time, ScreenPoint(*event)}, QPointer<QObject>(receiver),
                         std::unique_ptr<QEvent>(event->clone())});
  } else {
    event->ignore();  // the drag's source is told that the window refuses it
  }
  return true;
}

QueuedInput::~QueuedInput() {
  for (Held& held : held_) {
    // postEvent takes ownership, hence release(); an event whose receiver is gone is freed with
    // held_.
    if (held.receiver != nullptr) QCoreApplication::postEvent(held.receiver, held.event.release());
  }
}

// held_ is in order of arrival, so the first match is the oldest. Without a match, message is left
// untouched.
bool QueuedInput::Peek(MSG* message, HWND window, UINT first, UINT last, bool remove) {
  const auto found = std::find_if(held_.begin(), held_.end(), [&](const Held& held) {
    return (window == nullptr || held.message.hwnd == window) && InRange(held.message.message, first, last);
  });
  if (found == held_.end()) return false;
  *message = found->message;
  // The cloned event goes too, so Qt never delivers input that was taken out.
  if (remove) held_.erase(found);
  return true;
}

}  // namespace ui_qt
