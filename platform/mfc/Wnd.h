// CWnd: a window as the framework sees it. Messages that the window system
// delivers go through WindowProc, which looks them up in the message map;
// what the map does not list gets the window system's default processing.
#pragma once

#include "mfc/CmdTarget.h"
#include "win32/User32.h"
#include "win32/UserWindows.h"

#include <exception>
#include <map>
#include <memory>

class CWnd : public CCmdTarget, private win32_port::WindowProcedure {
 public:
  CWnd() = default;
  ~CWnd() override;

  HWND m_hWnd = nullptr;

  HWND GetSafeHwnd() const noexcept { return m_hWnd; }

  // The control with this id, as a CWnd owned by this window until the
  // window is destroyed; null when there is no such control.
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;

  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  void SetWindowText(LPCWSTR text);
  // Paints the window now, in the middle of a long piece of work.
  void UpdateWindow();
  // win32/UserWindows.h: RDW_UPDATENOW also paints what the window system
  // asked to be painted, in the middle of a long piece of work.
  BOOL RedrawWindow(const RECT* update = nullptr, HRGN region = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW);
  void SetDlgItemText(int id, LPCWSTR text);
  // The control's text read as a number (mfc/DialogInt.h); 0 when it is
  // not one. translated, when given, tells which.
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void SetFocus();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  HICON SetIcon(HICON icon, BOOL bigIcon);

  // A box owned by this window; caption null: the application's name.
  int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

  BOOL IsIconic() const;
  void GetClientRect(RECT* rect) const;

 protected:
  // The default processing of the message being handled.
  LRESULT Default();

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // A WM_COMMAND: this window's map, then the application's. TRUE when a
  // handler ran.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnDropFiles(HDROP drop);

  // What a window system calls with this window's messages.
  win32_port::WindowProcedure& Procedure() noexcept { return *this; }
  // Forgets the window handle and the control objects of GetDlgItem.
  void Detach() noexcept;

 private:
  struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // An exception that escaped a handler: told in a box, and the window
  // goes on working.
  void ReportHandlerException(const std::exception_ptr& exception);

  CurrentMessage current_{};
  mutable std::map<HWND, std::unique_ptr<CWnd>> controls_;
};
