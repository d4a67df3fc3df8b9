/*
 * Carries out Win32-style window calls on Qt widgets. One map leads from each dialog or control
 * handle to its QtDialog, which finds the widget; another, keyed by the dialog's own handle, owns
 * the dialogs. Creating a dialog fills both maps, and running it adds it to a list of nested
 * loops. Destroying it removes it from both maps, but one still in its loop is parked until that
 * loop returns. Painting goes through a separate map of contexts, so an HDC is valid only between
 * BeginPaint and EndPaint.
 */
#include "ui/qt/QtBackend.h"

#include "ui/qt/QtDialog.h"
#include "ui/qt/QtText.h"
#include "ui/qt/QueuedInput.h"
#include "ui/qt/ScreenshotHook.h"
#include "ui/qt/StartUpMessages.h"
#include "win32/WindowMessages.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace ui_qt {

namespace {

// NewHandle adds one before it returns, so the first handle is 0x100001 and none is null.
constexpr std::uintptr_t kFirstHandle = 0x100000;

// Runs a dialog's loop as the innermost one, and frees a dialog that was
// destroyed during its own loop once the loop has returned.
class RunningDialog {
 public:
  RunningDialog(QtDialog& dialog, std::vector<QtDialog*>& running, std::vector<std::unique_ptr<QtDialog>>& retired)
      : dialog_(dialog), running_(running), retired_(retired) {
    running_.push_back(&dialog_);
  }
  // Runs after the loop has returned. Freeing a destroyed dialog any sooner would delete an object
  // whose RunModal is still on the call stack. A dialog that was not destroyed is not in retired_
  // and stays with dialogs_.
  ~RunningDialog() {
    running_.erase(std::find(running_.begin(), running_.end(), &dialog_));
    std::erase_if(retired_, [this](const std::unique_ptr<QtDialog>& d) { return d.get() == &dialog_; });
  }
  RunningDialog(const RunningDialog&) = delete;
  RunningDialog& operator=(const RunningDialog&) = delete;

 private:
  QtDialog& dialog_;
  std::vector<QtDialog*>& running_;
  std::vector<std::unique_ptr<QtDialog>>& retired_;
};

// The cursor Qt shows for a cursor of SetCursor.
Qt::CursorShape ShapeOf(HCURSOR cursor) {
  // A null cursor hides the pointer, as it does for the Win32 SetCursor.
  if (cursor == nullptr) return Qt::BlankCursor;
  return cursor == LoadCursorW(nullptr, IDC_WAIT) ? Qt::WaitCursor : Qt::ArrowCursor;
}

}  // namespace

QtBackend::QtBackend(int& argc, char** argv, ui_port::NoWindowSystemHandler onNoWindowSystem)
    : lastHandle_(kFirstHandle), cursor_(LoadCursorW(nullptr, IDC_ARROW)) {
  // An application object that already exists is used as it is and stays with its owner; only one
  // made here is freed with the backend.
  if (QApplication::instance() == nullptr) {
    {
      // The inner block keeps startUp alive just for the construction of QApplication.
      const StartUpMessages startUp(onNoWindowSystem);
      ownApplication_ = std::make_unique<QApplication>(argc, argv);
    }
    // Dialogs end through EndModal, never by Qt quitting.
    QApplication::setQuitOnLastWindowClosed(false);
  }
}

QtBackend::~QtBackend() {
  // Override cursors belong to the whole application, which may outlive this backend, so the one
  // still set is taken back.
  if (cursorOverrides_) QGuiApplication::restoreOverrideCursor();
}

HWND QtBackend::NewHandle() { return reinterpret_cast<HWND>(++lastHandle_); }

QtDialog* QtBackend::DialogOf(HWND window) const {
  const auto found = windows_.find(window);
  return found != windows_.end() ? found->second : nullptr;
}

QWidget* QtBackend::WidgetOf(HWND window) const {
  const QtDialog* dialog = DialogOf(window);
  return dialog != nullptr ? dialog->Widget(window) : nullptr;
}

HWND QtBackend::CreateDialogWindow(const ui_port::DialogTemplate& dialogTemplate, HWND owner,
                                   win32_port::WindowProcedure& procedure) {
  // The owner may be given as one of its controls, as any handle of a dialog leads to it. An
  // unknown or null owner gives a dialog without one.
  QtDialog* ownerDialog = DialogOf(owner);
  const HWND handle = NewHandle();
  // The dialog draws its further handles from the same counter, so handles are unique across
  // dialogs and one map can hold them all.
  auto dialog = std::make_unique<QtDialog>(
      handle, dialogTemplate, ownerDialog, procedure, [this] { return NewHandle(); }, icons_);
  for (const HWND window : dialog->Handles()) windows_[window] = dialog.get();
  dialogs_[handle] = std::move(dialog);
  return handle;
}

INT_PTR QtBackend::RunModal(HWND dialog) {
  QtDialog* found = DialogOf(dialog);
  // A control's handle also finds its dialog, so the second test is what refuses it.
  if (found == nullptr || found->Handle() != dialog) return -1;
  // Declared before the call so that its destructor runs after the result has been taken from the
  // dialog, which that destructor may free.
  const RunningDialog running(*found, runningDialogs_, retiredDialogs_);
  return found->RunModal();
}

void QtBackend::EndModal(HWND dialog, INT_PTR result) {
  QtDialog* found = DialogOf(dialog);
  if (found != nullptr && found->Handle() == dialog) found->EndModal(result);
}

void QtBackend::DestroyDialogWindow(HWND dialog) {
  const auto found = dialogs_.find(dialog);
  if (found == dialogs_.end()) return;
  // Ownership is taken out of the map first, so the handles stop resolving while the dialog object
  // still exists. It must exist, because its handles and widgets tell which window entries and
  // paint contexts to drop.
  std::unique_ptr<QtDialog> destroyed = std::move(found->second);
  dialogs_.erase(found);
  for (const HWND window : destroyed->Handles()) windows_.erase(window);
  std::erase_if(paintContexts_,
                [&destroyed](const auto& context) { return destroyed->Widget(context.second->window) != nullptr; });
  // This call may come from the dialog's own procedure, inside its loop. The loop is told to end
  // with -1 and the object is parked for RunningDialog to free; a dialog that is not running is
  // freed on return.
  if (destroyed->IsRunning()) {
    destroyed->EndModal(-1);
    retiredDialogs_.push_back(std::move(destroyed));
  }
}

LRESULT QtBackend::SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  QtDialog* dialog = DialogOf(window);
  if (dialog == nullptr) return 0;
  // Only the dialog itself has a procedure here; messages to its controls get the default
  // handling.
  if (window == dialog->Handle()) return dialog->SendToProcedure(message, wParam, lParam);
  return DefaultProcedure(window, message, wParam, lParam);
}

LRESULT QtBackend::DefaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETICON: {
      QtDialog* dialog = DialogOf(window);
      if (dialog == nullptr || window != dialog->Handle()) return 0;
      return dialog->SetIcon(wParam, reinterpret_cast<HICON>(lParam));
    }
    case WM_ICONERASEBKGND:
      EraseWithBackground(reinterpret_cast<HDC>(wParam));
      return TRUE;
    default:
      // WM_PAINT included: Qt has painted the window and its controls.
      return 0;
  }
}

void QtBackend::EraseWithBackground(HDC dc) {
  const auto found = paintContexts_.find(dc);
  // A context without a painter, such as one begun for a control, erases nothing.
  if (found == paintContexts_.end() || found->second->painter == nullptr) return;
  const QWidget* widget = WidgetOf(found->second->window);
  if (widget != nullptr) found->second->painter->fillRect(widget->rect(), widget->palette().window());
}

HWND QtBackend::InputAddressee(QObject& receiver, const QEvent& event) const {
  for (const auto& [handle, dialog] : dialogs_) {
    if (const HWND window = dialog->InputAddressee(receiver, event); window != nullptr) return window;
  }
  return nullptr;
}

BOOL QtBackend::PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT removal) {
  QueuedInput queued([this](QObject& receiver, const QEvent& event) { return InputAddressee(receiver, event); });
  // Only the PM_REMOVE bit of removal is read.
  return queued.Peek(message, window, first, last, (removal & PM_REMOVE) != 0) ? TRUE : FALSE;
}

HWND QtBackend::GetDlgItem(HWND dialog, int id) {
  const QtDialog* found = DialogOf(dialog);
  // Controls are looked up from the dialog's own handle; a control's handle gives null.
  return found != nullptr && found->Handle() == dialog ? found->ControlWithId(id) : nullptr;
}

int QtBackend::GetDlgCtrlID(HWND control) {
  const QtDialog* found = DialogOf(control);
  return found != nullptr ? found->ControlId(control) : 0;
}

BOOL QtBackend::EnableWindow(HWND window, BOOL enable) {
  QWidget* widget = WidgetOf(window);
  if (widget == nullptr) return FALSE;
  // Read before the change, since the result is the old state: enabling a disabled control gives
  // TRUE, enabling it again FALSE.
  const bool wasDisabled = !widget->isEnabled();
  // A window that is disabled loses the keyboard focus; it does not pass
  // it on to the next control.
  if (enable == FALSE && widget->window()->focusWidget() == widget) widget->clearFocus();
  // The focus has to be cleared before this, because Qt moves it to the next widget when the
  // focused one is disabled.
  widget->setEnabled(enable != FALSE);
  return wasDisabled ? TRUE : FALSE;
}

BOOL QtBackend::IsWindowEnabled(HWND window) {
  const QWidget* widget = WidgetOf(window);
  return widget != nullptr && widget->isEnabled() ? TRUE : FALSE;
}

BOOL QtBackend::SetWindowText(HWND window, std::u16string_view text) {
  QtDialog* dialog = DialogOf(window);
  return dialog != nullptr ? dialog->SetText(window, text) : FALSE;
}

std::u16string QtBackend::GetWindowText(HWND window) {
  const QtDialog* dialog = DialogOf(window);
  return dialog != nullptr ? dialog->Text(window) : std::u16string();
}

HWND QtBackend::SetFocus(HWND window) {
  const HWND previous = GetFocus();
  if (window == nullptr) {
    // A null window clears the focus only if one of these dialogs has it; focus elsewhere, as in a
    // message box, is left alone.
    if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && previous != nullptr) {
      focus->clearFocus();
    }
    return previous;
  }
  QWidget* widget = WidgetOf(window);
  if (widget == nullptr) return nullptr;
  widget->setFocus(Qt::OtherFocusReason);
  return previous;
}

HWND QtBackend::GetFocus() {
  const QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr) {
    for (const auto& [handle, dialog] : dialogs_) {
      if (const HWND window = dialog->HandleOf(focus); window != nullptr) return window;
    }
    return nullptr;
  }
  // No window of the application is active (it is not shown yet, or the
  // desktop has another one active): the control that has the focus
  // within the innermost dialog.
  const QtDialog* dialog = !runningDialogs_.empty() ? runningDialogs_.back()
                           : !dialogs_.empty()      ? dialogs_.rbegin()->second.get()
                                                    : nullptr;
  // With no loop running, the dialog asked is the one with the highest handle, which is the newest
  // because handles count up.
  return dialog != nullptr ? dialog->HandleOf(dialog->Window().focusWidget()) : nullptr;
}

BOOL QtBackend::IsIconic(HWND window) {
  const QtDialog* dialog = DialogOf(window);
  return dialog != nullptr && window == dialog->Handle() && dialog->Widget(window)->isMinimized() ? TRUE : FALSE;
}

BOOL QtBackend::GetClientRect(HWND window, RECT* rect) {
  const QWidget* widget = WidgetOf(window);
  if (widget == nullptr || rect == nullptr) return FALSE;
  *rect = RECT{0, 0, widget->width(), widget->height()};
  return TRUE;
}

BOOL QtBackend::UpdateWindow(HWND window) {
  QWidget* widget = WidgetOf(window);
  if (widget == nullptr) return FALSE;
  // Paints before it returns, where update() would wait for the event loop.
  widget->repaint();
  GrabRepaintWhileBusy(*widget->window());
  return TRUE;
}

BOOL QtBackend::RedrawWindow(HWND window, UINT flags) {
  QWidget* widget = WidgetOf(window);
  if (widget == nullptr) return FALSE;
  // Without RDW_UPDATENOW the widget is at most marked for a later paint, and the call succeeds
  // either way.
  if ((flags & RDW_UPDATENOW) == 0) {
    if ((flags & RDW_INVALIDATE) != 0) widget->update();
    return TRUE;
  }
  {
    // What the window system asked to be repainted (another window moved
    // off this one) is painted as it is taken in; input waits.
    const QueuedInput repaints(
        [this](QObject& receiver, const QEvent& event) { return InputAddressee(receiver, event); },
        QueuedInput::Intake::Repaints);
  }
  // Taking in events can run other code, so the window is looked up again. Until this test passes,
  // widget may point to a deleted object and is only compared.
  if (WidgetOf(window) != widget) return FALSE;
  widget->repaint();
  GrabRepaintWhileBusy(*widget->window());
  return TRUE;
}

HCURSOR QtBackend::SetCursor(HCURSOR cursor) {
  const HCURSOR previous = std::exchange(cursor_, cursor);
  // The old override goes before a new one is pushed, so this backend never has more than one on
  // Qt's stack. Wait followed by arrow pushes one, pops it and leaves none.
  if (cursorOverrides_) QGuiApplication::restoreOverrideCursor();
  // The arrow is what every window shows when nothing is set: each control
  // then shows its own cursor again.
  cursorOverrides_ = cursor != LoadCursorW(nullptr, IDC_ARROW);
  if (cursorOverrides_) QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
  return previous;
}

BOOL QtBackend::SetToolTipText(HWND window, std::u16string_view text) {
  QWidget* widget = WidgetOf(window);
  if (widget == nullptr) return FALSE;
  widget->setToolTip(PlainToolTip(text));
  // What a screen reader tells of it: the text, never its markup.
  widget->setAccessibleDescription(ToQString(text));
  return TRUE;
}

HDC QtBackend::BeginPaint(HWND window, PAINTSTRUCT* paint) {
  QtDialog* dialog = DialogOf(window);
  if (dialog == nullptr || paint == nullptr) return nullptr;
  // Only the dialog's own window can have a painter. For a control the HDC is still valid, but
  // drawing on it shows nothing.
  QPainter* painter = window == dialog->Handle() ? dialog->ActivePainter() : nullptr;
  auto context = std::make_unique<PaintContext>(PaintContext{window, painter});
  // The context's address serves as its HDC, unique for as long as the map holds the context.
  const HDC dc = reinterpret_cast<HDC>(context.get());
  paintContexts_[dc] = std::move(context);
  const QWidget* widget = dialog->Widget(window);
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = RECT{0, 0, widget->width(), widget->height()};
  return dc;
}

BOOL QtBackend::EndPaint(HWND /*window*/, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  // Erasing the entry frees the context, so its HDC must not be used afterwards.
  return paintContexts_.erase(paint->hdc) > 0 ? TRUE : FALSE;
}

BOOL QtBackend::DrawIcon(HDC dc, int x, int y, HICON icon) {
  const auto found = paintContexts_.find(dc);
  if (found == paintContexts_.end()) return FALSE;
  const QIcon& image = icons_.Icon(win32_port::IconResourceId(icon));
  // An icon without images fails even when there is no painter; one with images succeeds even if
  // nothing can be drawn.
  if (image.isNull()) return FALSE;
  if (found->second->painter != nullptr) {
    found->second->painter->drawPixmap(x, y, image.pixmap(QSize(kIconSize, kIconSize)));
  }
  return TRUE;
}

int QtBackend::ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT /*type*/) {
  QtDialog* ownerDialog = DialogOf(owner);
  QMessageBox box(ownerDialog != nullptr ? &ownerDialog->Window() : nullptr);
  box.setIcon(QMessageBox::NoIcon);
  // Keeps Qt from reading text that looks like markup as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(caption != nullptr ? ToQString(caption) : QStringLiteral("Error"));
  box.setText(text != nullptr ? ToQString(text) : QString());
  box.setStandardButtons(QMessageBox::Ok);
  // With an owner, only that window and those above it are blocked; without one, the whole
  // application is.
  box.setWindowModality(ownerDialog != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  // Runs a nested event loop until the box closes. OK is its only button, so every way of closing
  // it gives IDOK.
  box.exec();
  return IDOK;
}

}  // namespace ui_qt

namespace ui_port {

// QApplication keeps a reference to argc and uses argv, so both must outlive the backend.
std::unique_ptr<WindowBackend> CreateQtBackend(int& argc, char** argv, NoWindowSystemHandler onNoWindowSystem) {
  return std::make_unique<ui_qt::QtBackend>(argc, argv, onNoWindowSystem);
}

}  // namespace ui_port
