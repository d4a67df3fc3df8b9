// The headless window system: dialogs in memory, for tests and for the
// command-line tool. No display is needed.
//
// A modal run calls the installed driver with the dialog; the driver acts
// as the user (drops, typing, clicks, keys) and every action is handled
// before it returns. A run whose driver leaves the dialog open (or that
// has no driver) returns -1.
//
// Nothing waits in a queue here, so PeekMessageW never finds input, and
// UpdateWindow and RedrawWindow have nothing to draw. The controls' tips are kept for tests
// to read.
//
// Message boxes are recorded (owner, text, caption, style) and answered
// with IDOK; in the PrintToStandardError mode each box's caption and text
// are written to standard error as well.
#pragma once

#include "ui/WindowBackend.h"
#include "ui/headless/HeadlessDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui_port {

struct RecordedMessageBox {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT style;
};

class HeadlessBackend final : public WindowBackend {
 public:
  enum class BoxOutput { RecordOnly, PrintToStandardError };
  using ModalDriver = std::function<void(HeadlessDialog& dialog)>;

  explicit HeadlessBackend(BoxOutput boxOutput = BoxOutput::RecordOnly);
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // Called at the start of every modal run.
  void SetModalDriver(ModalDriver driver);

  const std::vector<RecordedMessageBox>& MessageBoxes() const { return boxes_; }
  // The dialog of this handle, or null.
  HeadlessDialog* FindDialog(HWND handle);
  HWND FocusedWindow() const { return focus_; }

  // WindowBackend
  HWND CreateDialogWindow(const DialogTemplate& dialogTemplate, HWND owner,
                          win32_port::WindowProcedure& procedure) override;
  INT_PTR RunModal(HWND dialog) override;
  void EndModal(HWND dialog, INT_PTR result) override;
  void DestroyDialogWindow(HWND dialog) override;

  // win32_port::WindowSink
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

  // win32_port::MessageBoxSink
  int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) override;

 private:
  struct Found {
    HeadlessDialog* dialog;
    HeadlessDialog::Window* window;
  };
  Found Find(HWND handle);

  BoxOutput boxOutput_;
  ModalDriver driver_;
  std::vector<std::unique_ptr<HeadlessDialog>> dialogs_;
  std::vector<RecordedMessageBox> boxes_;
  HWND focus_ = nullptr;
  HCURSOR cursor_ = LoadCursorW(nullptr, IDC_ARROW);
};

}  // namespace ui_port
