/*
 * Builds a dialog's window and controls from a template and reports what the user does to them as
 * Win32 messages to the window procedure. Clicks, text changes, drops, Enter, cancelling and
 * painting go through Deliver, which drops all but painting once an end is requested and keeps a
 * handler's exception. RunModal blocks in a local event loop until EndModal or such an exception
 * stops it, then returns the result or throws. The lookups between handles, ids and widgets search
 * controls_, which is filled during construction and keeps the template's order.
 */
#include "ui/qt/QtDialog.h"

#include "posix/PathText.h"
#include "ui/FieldLabels.h"
#include "ui/qt/DialogFont.h"
#include "ui/qt/DigitsOnlyLineEdit.h"
#include "ui/qt/ElidedLabel.h"
#include "ui/qt/IconResources.h"
#include "ui/qt/QtText.h"
#include "ui/qt/ScreenshotHook.h"
#include "win32/Shell32.h"
#include "win32/User32.h"
#include "win32/WindowMessages.h"
#include "win32/WindowStyles.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace ui_qt {

namespace {

using ui_port::ControlClass;

// Compares with the whole mask, so a style of several bits counts only when all of them are set:
// styles 0x1 does not have style 0x3.
bool Has(DWORD styles, DWORD style) { return (styles & style) == style; }

QLabel* CreateLabel(const ui_port::ControlTemplate& control, QWidget* parent) {
  QLabel* label = Has(control.style, SS_PATHELLIPSIS) ? new ElidedLabel(parent) : new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // file names are shown, never interpreted
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (Has(control.exStyle, WS_EX_CLIENTEDGE)) label->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  return label;
}

QLineEdit* CreateEdit(const ui_port::ControlTemplate& control, QWidget* parent) {
  QLineEdit* edit = Has(control.style, ES_NUMBER) ? new DigitsOnlyLineEdit(parent) : new QLineEdit(parent);
  edit->setAlignment(Has(control.style, ES_CENTER) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  edit->setFrame(Has(control.style, WS_BORDER) || Has(control.exStyle, WS_EX_CLIENTEDGE));
  // Files dropped on a field are dropped on the dialog.
  edit->setAcceptDrops(false);
  return edit;
}

QPushButton* CreateButton(QWidget* parent) {
  auto* button = new QPushButton(parent);
  // Enter on another control must not press it: it is nobody's default.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The window is given this object as its DialogInput while the members declared after window_ are
// still uninitialised, so it must not call back during its own construction. owner_ is a QPointer
// and turns null if the owner's window is destroyed first.
QtDialog::QtDialog(HWND handle, const ui_port::DialogTemplate& dialogTemplate, QtDialog* owner,
                   win32_port::WindowProcedure& procedure, const HandleSource& newHandle, IconResources& icons)
    : handle_(handle),
      procedure_(procedure),
      icons_(icons),
      owner_(owner != nullptr ? owner->window_.get() : nullptr),
      window_(std::make_unique<DialogWindow>(static_cast<DialogInput&>(*this), owner != nullptr,
                                             Has(dialogTemplate.exStyle, WS_EX_ACCEPTFILES))),
      templateX_(dialogTemplate.x),
      templateY_(dialogTemplate.y) {
  // The font comes first because the base units are measured from it, and every size and position
  // below is converted with those units.
  const QFont font = Has(dialogTemplate.style, DS_SETFONT) ? DialogFontFor(dialogTemplate.font) : QApplication::font();
  window_->setFont(font);
  baseUnits_ = BaseUnitsOf(font, dialogTemplate);
  window_->setFixedSize(baseUnits_.ToPixelsX(dialogTemplate.cx), baseUnits_.ToPixelsY(dialogTemplate.cy));
  window_->setWindowTitle(ToQString(dialogTemplate.caption));
  // Widgets are created in template order, which makes it the tab order.
  for (const ui_port::ControlTemplate& control : dialogTemplate.controls) CreateControl(control, newHandle());
  // Each field is named, for screen readers, by the text just before it.
  for (std::size_t index = 0; index < controls_.size(); ++index) {
    // The label's index in the template also fits controls_, since CreateControl appends exactly
    // one entry for each template control, in order.
    if (const auto label = ui_port::LabelOfField(dialogTemplate.controls, index)) {
      static_cast<QLabel*>(controls_[*label].widget)->setBuddy(controls_[index].widget);
    }
  }
}

QtDialog::~QtDialog() = default;

// Makes the widget as a child of window_, which owns it; the entry in controls_ only points to it.
void QtDialog::CreateControl(const ui_port::ControlTemplate& control, HWND controlHandle) {
  QWidget* widget = nullptr;
  // Without WS_TABSTOP a control can still take the focus by a click, but Tab passes it over;
  // static text takes none.
  Qt::FocusPolicy focus = Has(control.style, WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
  bool isDefaultButton = false;
  switch (control.controlClass) {
    case ControlClass::Static:
      widget = CreateLabel(control, window_.get());
      focus = Qt::NoFocus;
      break;
    case ControlClass::Edit:
      widget = CreateEdit(control, window_.get());
      break;
    case ControlClass::Button: {
      QPushButton* button = CreateButton(window_.get());
      isDefaultButton = Has(control.style, BS_DEFPUSHBUTTON);
      button->setDefault(isDefaultButton);
      // The id is copied because the template may be gone when the button is clicked. MAKEWPARAM
      // puts the id in the low word and the notification in the high one: id 5 with BN_CLICKED (0)
      // gives 5.
      QObject::connect(button, &QAbstractButton::clicked, window_.get(), [this, controlHandle, id = control.id] {
        Deliver(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(controlHandle));
      });
      widget = button;
      break;
    }
  }
  widget->setFocusPolicy(focus);
  widget->setGeometry(baseUnits_.ToPixelsX(control.x), baseUnits_.ToPixelsY(control.y),
                      baseUnits_.ToPixelsX(control.cx), baseUnits_.ToPixelsY(control.cy));
  widget->setEnabled(!Has(control.style, WS_DISABLED));
  controls_.push_back(Control{controlHandle, control.id, control.controlClass, widget, isDefaultButton});
  // Must follow the push_back, because SetText finds the control through controls_, and precede
  // the connection below, so that the template's own text raises no EN_CHANGE.
  SetText(controlHandle, control.text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // From here on, every change of the field's text (typed, pasted or set
    // by the program) is told to the dialog.
    QObject::connect(edit, &QLineEdit::textChanged, window_.get(), [this, controlHandle, id = control.id] {
      Deliver(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), EN_CHANGE), reinterpret_cast<LPARAM>(controlHandle));
    });
  }
}

std::vector<HWND> QtDialog::Handles() const {
  std::vector<HWND> handles{handle_};
  for (const Control& control : controls_) handles.push_back(control.handle);
  return handles;
}

// The pointer goes into controls_ and stays valid because the vector does not grow after
// construction. The dialog's own handle is not in there and gives null.
const QtDialog::Control* QtDialog::FindControl(HWND window) const {
  const auto found = std::find_if(controls_.begin(), controls_.end(),
                                  [window](const Control& control) { return control.handle == window; });
  return found != controls_.end() ? &*found : nullptr;
}

QWidget* QtDialog::Widget(HWND window) const {
  if (window == handle_) return window_.get();
  const Control* control = FindControl(window);
  return control != nullptr ? control->widget : nullptr;
}

// If several controls share an id, the first in template order is found.
HWND QtDialog::ControlWithId(int id) const {
  const auto found =
      std::find_if(controls_.begin(), controls_.end(), [id](const Control& control) { return control.id == id; });
  return found != controls_.end() ? found->handle : nullptr;
}

// An unknown handle gives 0 as well.
int QtDialog::ControlId(HWND window) const {
  const Control* control = FindControl(window);
  return control != nullptr ? control->id : 0;
}

// Matches the exact widget only; a child widget inside a control gives null, which is why
// InputAddressee climbs through the parents.
HWND QtDialog::HandleOf(const QWidget* widget) const {
  if (widget == nullptr) return nullptr;
  if (widget == window_.get()) return handle_;
  const auto found = std::find_if(controls_.begin(), controls_.end(),
                                  [widget](const Control& control) { return control.widget == widget; });
  return found != controls_.end() ? found->handle : nullptr;
}

HWND QtDialog::InputAddressee(QObject& receiver, const QEvent& event) const {
  const QWidget* widget = qobject_cast<const QWidget*>(&receiver);
  if (widget == nullptr) {
    // Input from the window system reaches the native window first; it
    // is for the control under the mouse, or the one with the focus.
    const QWindow* native = qobject_cast<const QWindow*>(&receiver);
    // windowHandle() is null until the native window exists, so a null receiver is ruled out
    // separately.
    if (native == nullptr || native != window_->windowHandle()) return nullptr;
    if (event.isSinglePointEvent()) {
      // Over an empty part of the dialog childAt gives null, and the event then falls to the
      // dialog itself. So does a drag, which is neither a pointer nor a key event.
      widget = window_->childAt(static_cast<const QSinglePointEvent&>(event).position().toPoint());
    } else if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
      widget = window_->focusWidget();
    }
  } else if (widget->window() != window_.get()) {
    return nullptr;
  }
  // Every widget of this dialog has window_ among its ancestors, so the climb finds a handle at
  // the latest there; the return after the loop serves the case of no widget at all.
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (const HWND window = HandleOf(widget); window != nullptr) return window;
  }
  return handle_;
}

// Calls the procedure directly and lets its exceptions through to the caller, unlike Deliver.
LRESULT QtDialog::SendToProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure_.HandleMessage(handle_, message, wParam, lParam);
}

// Any value of which other than ICON_BIG means the small icon. The window shows the big one when
// there is one, so setting the small icon then changes only the stored handle.
LRESULT QtDialog::SetIcon(WPARAM which, HICON icon) {
  HICON& slot = which == ICON_BIG ? bigIcon_ : smallIcon_;
  const HICON previous = slot;
  slot = icon;
  const HICON shown = bigIcon_ != nullptr ? bigIcon_ : smallIcon_;
  window_->setWindowIcon(shown != nullptr ? icons_.Icon(win32_port::IconResourceId(shown)) : QIcon());
  return reinterpret_cast<LRESULT>(previous);
}

// New text in an edit field makes it emit textChanged, so the procedure can be entered with
// EN_CHANGE before this returns.
BOOL QtDialog::SetText(HWND window, std::u16string_view text) {
  const QString qtText = ToQString(text);
  if (window == handle_) {
    window_->setWindowTitle(qtText);
    return TRUE;
  }
  const Control* control = FindControl(window);
  if (control == nullptr) return FALSE;
  switch (control->controlClass) {
    case ControlClass::Static:
      static_cast<QLabel*>(control->widget)->setText(qtText);
      break;
    case ControlClass::Edit:
      static_cast<QLineEdit*>(control->widget)->setText(qtText);
      break;
    case ControlClass::Button:
      static_cast<QPushButton*>(control->widget)->setText(qtText);
      break;
  }
  return TRUE;
}

std::u16string QtDialog::Text(HWND window) const {
  if (window == handle_) return ToU16String(window_->windowTitle());
  const Control* control = FindControl(window);
  if (control == nullptr) return {};
  switch (control->controlClass) {
    case ControlClass::Static:
      return ToU16String(static_cast<const QLabel*>(control->widget)->text());
    case ControlClass::Edit:
      return ToU16String(static_cast<const QLineEdit*>(control->widget)->text());
    case ControlClass::Button:
      return ToU16String(static_cast<const QPushButton*>(control->widget)->text());
  }
  return {};
}

INT_PTR QtDialog::RunModal() {
  // A second run inside the first would overwrite loop_, and EndModal could no longer reach the
  // outer loop.
  if (IsRunning()) return -1;
  // EndModal may have been called before the run; the dialog is then never shown and its result is
  // returned at once.
  if (!endRequested_) {
    if (owner_ != nullptr) {
      window_->winId();  // makes the native window, to be kept above the owner's
      window_->windowHandle()->setTransientParent(owner_->windowHandle());
    }
    PlaceOnScreen();
    // Qt applies a change of modality only when the window is next shown, so this has to precede
    // show().
    window_->setWindowModality(Qt::ApplicationModal);
    window_->show();
    window_->activateWindow();
    ScheduleScreenshots(*window_);
    QEventLoop loop;
    loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    // The loop lives on this stack frame; the pointer must be cleared before it goes, and
    // IsRunning is false from here.
    loop_ = nullptr;
    window_->hide();
  }
  // Cleared so that the dialog can run again and Deliver takes input again.
  endRequested_ = false;
  // The exchange empties the member before throwing, so a later run does not throw the same
  // exception.
  if (handlerException_) std::rethrow_exception(std::exchange(handlerException_, nullptr));
  return result_;
}

// exit() only tells the loop to stop, so the handler that called this still runs to its end. A
// repeated call before RunModal returns replaces the result.
void QtDialog::EndModal(INT_PTR result) {
  result_ = result;
  endRequested_ = true;
  if (loop_ != nullptr) loop_->exit();
}

void QtDialog::PlaceOnScreen() {
  const QWidget* owner = owner_.data();
  const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  const QRect area = owner != nullptr ? owner->geometry() : screen != nullptr ? screen->availableGeometry() : QRect();
  // With an owner at (100, 100) of 400 by 300 pixels, whose centre is (299, 249), a 200 by 100
  // dialog with centre (99, 49) goes to (200, 200).
  if (templateX_ == 0 && templateY_ == 0) {
    // No position of its own: centred on its owner or on the screen.
    window_->move(area.center() - window_->rect().center());
  } else {
    window_->move(area.topLeft() + QPoint(baseUnits_.ToPixelsX(templateX_), baseUnits_.ToPixelsY(templateY_)));
  }
}

// Goes through the clicked signal, so the procedure sees the same WM_COMMAND as for a mouse click.
// The control must be a button.
void QtDialog::ClickButton(const Control& button) { static_cast<QPushButton*>(button.widget)->click(); }

void QtDialog::Deliver(UINT message, WPARAM wParam, LPARAM lParam) {
  // Once the dialog is ending, what the user does before it disappears is
  // dropped; painting goes on.
  if (endRequested_ && message != WM_PAINT) return;
  try {
    SendToProcedure(message, wParam, lParam);
  } catch (...) {
    // Qt's event loop cannot carry an exception: end the run and let
    // RunModal throw it.
    if (!handlerException_) handlerException_ = std::current_exception();
    if (loop_ != nullptr) loop_->exit();
  }
}

void QtDialog::FilesDropped(const std::vector<std::string>& paths) {
  // Deliver would drop the message too, but only after a drop handle had been made that no handler
  // would receive.
  if (endRequested_) return;
  std::vector<std::u16string> widePaths;
  widePaths.reserve(paths.size());
  for (const std::string& path : paths) widePaths.push_back(posix::PathBytesToWide(path));
  Deliver(WM_DROPFILES, reinterpret_cast<WPARAM>(win32_port::MakeDropHandle(widePaths)), 0);
}

void QtDialog::EnterPressed() {
  // Enter presses the push button that has the focus, else the default
  // button, else it means OK.
  const QWidget* focus = window_->focusWidget();
  for (const Control& control : controls_) {
    // A focused button that is disabled is passed over, and the default button gets its turn.
    if (control.controlClass == ControlClass::Button && control.widget == focus && focus->isEnabled()) {
      ClickButton(control);
      return;
    }
  }
  for (const Control& control : controls_) {
    if (control.isDefaultButton && control.widget->isEnabled()) {
      ClickButton(control);
      return;
    }
  }
  // lParam is 0 because no control sent this command.
  Deliver(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Does not end the run itself: the procedure gets IDCANCEL and decides.
void QtDialog::CancelRequested() { Deliver(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

// The painter is valid only during this call. Deliver lets no exception out, so the pointer is
// always cleared afterwards.
void QtDialog::Painting(QPainter& painter) {
  activePainter_ = &painter;
  Deliver(WM_PAINT, 0, 0);
  activePainter_ = nullptr;
}

}  // namespace ui_qt
