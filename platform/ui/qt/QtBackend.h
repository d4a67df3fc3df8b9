// The Qt 6 Widgets back end: real windows for the framework's dialogs and
// real message boxes.
#pragma once

#include "ui/WindowBackend.h"
#include "ui/qt/IconResources.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class QApplication;
class QEvent;
class QObject;
class QPainter;
class QWidget;

namespace ui_qt {

class QtDialog;

class QtBackend final : public ui_port::WindowBackend {
 public:
  // Uses the running Qt application if there is one, else makes its own
  // from argc and argv, which must outlive the back end; onNoWindowSystem
  // is called if it finds no window system.
  QtBackend(int& argc, char** argv, ui_port::NoWindowSystemHandler onNoWindowSystem = nullptr);
  ~QtBackend() override;
  QtBackend(const QtBackend&) = delete;
  QtBackend& operator=(const QtBackend&) = delete;

  // The widget behind a handle, for tests; null when there is none.
  QWidget* WidgetOf(HWND window) const;

  HWND CreateDialogWindow(const ui_port::DialogTemplate& dialogTemplate, HWND owner,
                          win32_port::WindowProcedure& procedure) override;
  INT_PTR RunModal(HWND dialog) override;
  void EndModal(HWND dialog, INT_PTR result) override;
  void DestroyDialogWindow(HWND dialog) override;

  LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT removal) override;
  HWND GetDlgItem(HWND dialog, int id) override;
  int GetDlgCtrlID(HWND control) override;
  BOOL EnableWindow(HWND window, BOOL enable) override;
  BOOL IsWindowEnabled(HWND window) override;
  BOOL SetWindowText(HWND window, std::u16string_view text) override;
  std::u16string GetWindowText(HWND window) override;
  HWND SetFocus(HWND window) override;
  HWND GetFocus() override;
  BOOL IsIconic(HWND window) override;
  BOOL GetClientRect(HWND window, RECT* rect) override;
  BOOL UpdateWindow(HWND window) override;
  BOOL RedrawWindow(HWND window, UINT flags) override;
  HCURSOR SetCursor(HCURSOR cursor) override;
  BOOL SetToolTipText(HWND window, std::u16string_view text) override;
  HDC BeginPaint(HWND window, PAINTSTRUCT* paint) override;
  BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) override;
  BOOL DrawIcon(HDC dc, int x, int y, HICON icon) override;

  int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) override;

 private:
  // A device context: the painter of the window being painted, or none
  // when painting was begun outside its paint event (then drawing is lost,
  // as it is outside the update region on Windows).
  struct PaintContext {
    HWND window;
    QPainter* painter;
  };

  QtDialog* DialogOf(HWND window) const;
  // The window of ours a keyboard, mouse or drag event is for, or null.
  HWND InputAddressee(QObject& receiver, const QEvent& event) const;
  HWND NewHandle();
  void EraseWithBackground(HDC dc);

  std::unique_ptr<QApplication> ownApplication_;
  IconResources icons_;
  std::uintptr_t lastHandle_;
  std::map<HWND, std::unique_ptr<QtDialog>> dialogs_;
  // Dialogs destroyed while their own loop runs; freed when it returns.
  std::vector<std::unique_ptr<QtDialog>> retiredDialogs_;
  std::map<HWND, QtDialog*> windows_;      // every dialog and control handle
  std::vector<QtDialog*> runningDialogs_;  // innermost last
  std::map<HDC, std::unique_ptr<PaintContext>> paintContexts_;
  HCURSOR cursor_;
  // Whether cursor_ is shown over every window, in place of their own.
  bool cursorOverrides_ = false;
};

}  // namespace ui_qt
