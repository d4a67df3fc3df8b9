// One dialog made from a template: its window, its controls and their
// handles, what the user does to them as messages to the dialog's
// procedure, and its modal run.
#pragma once

#include "ui/DialogTemplate.h"
#include "ui/qt/DialogUnits.h"
#include "ui/qt/DialogWindow.h"
#include "win32/UserWindows.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class QEventLoop;
class QObject;
class QPainter;

namespace ui_qt {

class IconResources;

class QtDialog final : private DialogInput {
 public:
  using HandleSource = std::function<HWND()>;

  // Makes the window, hidden, and its controls with the template's texts,
  // styles and rectangles; newHandle gives each control its handle.
  QtDialog(HWND handle, const ui_port::DialogTemplate& dialogTemplate, QtDialog* owner,
           win32_port::WindowProcedure& procedure, const HandleSource& newHandle, IconResources& icons);
  ~QtDialog();
  QtDialog(const QtDialog&) = delete;
  QtDialog& operator=(const QtDialog&) = delete;

  HWND Handle() const noexcept { return handle_; }
  // The dialog's handle and those of its controls.
  std::vector<HWND> Handles() const;
  DialogWindow& Window() const noexcept { return *window_; }

  // The dialog's window or one of its controls; null for any other handle.
  QWidget* Widget(HWND window) const;
  // Null when no control has the id.
  HWND ControlWithId(int id) const;
  // 0 for the dialog itself.
  int ControlId(HWND window) const;
  // The handle of the dialog's window or control that is widget; null if none.
  HWND HandleOf(const QWidget* widget) const;
  // The window of this dialog (itself or a control) that a keyboard, mouse
  // or drag event on its way to receiver is for; null when it is for none.
  HWND InputAddressee(QObject& receiver, const QEvent& event) const;

  LRESULT SendToProcedure(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_SETICON: sets the big or the small icon, returns the previous one.
  LRESULT SetIcon(WPARAM which, HICON icon);
  BOOL SetText(HWND window, std::u16string_view text);
  std::u16string Text(HWND window) const;
  // While the window paints itself: its painter, else null.
  QPainter* ActivePainter() const noexcept { return activePainter_; }

  // Shows the dialog and runs its loop until EndModal; hides it again.
  // An exception that escaped a message handler ends the loop and is
  // thrown again from here.
  INT_PTR RunModal();
  void EndModal(INT_PTR result);
  bool IsRunning() const noexcept { return loop_ != nullptr; }

 private:
  struct Control {
    HWND handle;
    int id;
    ui_port::ControlClass controlClass;
    QWidget* widget;  // owned by the dialog's window
    bool isDefaultButton;
  };

  void CreateControl(const ui_port::ControlTemplate& control, HWND controlHandle);
  void PlaceOnScreen();
  void ClickButton(const Control& button);
  const Control* FindControl(HWND window) const;
  // A message that user input makes; an exception from its handler is kept
  // for RunModal.
  void Deliver(UINT message, WPARAM wParam, LPARAM lParam);

  void FilesDropped(const std::vector<std::string>& paths) override;
  void EnterPressed() override;
  void CancelRequested() override;
  void Painting(QPainter& painter) override;

  HWND handle_;
  win32_port::WindowProcedure& procedure_;
  IconResources& icons_;
  QPointer<DialogWindow> owner_;
  std::unique_ptr<DialogWindow> window_;
  DialogBaseUnits baseUnits_{1, 1};
  short templateX_;
  short templateY_;
  std::vector<Control> controls_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  QPainter* activePainter_ = nullptr;
  QEventLoop* loop_ = nullptr;
  bool endRequested_ = false;
  INT_PTR result_ = 0;
  std::exception_ptr handlerException_;
};

}  // namespace ui_qt
