// The user32 window calls: messages, the input queue, control text and
// state, focus, the client area, painting, icons, cursors and metrics.
//
// Every call goes to the installed window system (a back end of
// platform/ui). With none installed there are no windows: calls on a window
// fail (0, FALSE or null), GetSystemMetrics gives 0.
#pragma once

#include "win32/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

using INT_PTR = std::intptr_t;
using HCURSOR = HICON;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// A message taken from the window system's queue.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// PeekMessageW's removal flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

// Integer resource names.
inline LPCWSTR MAKEINTRESOURCEW(UINT_PTR id) { return reinterpret_cast<LPCWSTR>(id & 0xFFFF); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0; }

// The system's cursors, for LoadCursorW with no module.
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The queue of this window system holds the user's input that has come in
// but has not been handled yet: keyboard and mouse messages (everything
// else is delivered as it comes). Looks for the oldest such message for
// window (null: for any window of the program) within first..last (0, 0:
// any), fills *message and, with PM_REMOVE, takes it out of the queue, so
// that it is never handled. FALSE when there is none. Only hwnd, message,
// time and pt are filled in; wParam and lParam are 0.
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT removal);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
BOOL EnableWindow(HWND window, BOOL enable);  // TRUE when it was disabled before
BOOL IsWindowEnabled(HWND window);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextLengthW(HWND window);
// Copies at most size - 1 units and a NUL; returns the units copied.
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
HWND SetFocus(HWND window);  // the window that had the focus
HWND GetFocus();
BOOL IsIconic(HWND window);
BOOL GetClientRect(HWND window, RECT* rect);

// Paints the window now (a dialog together with its controls), without
// handling any input on the way.
BOOL UpdateWindow(HWND window);

// RedrawWindow's flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;

// RDW_INVALIDATE: the window is to be painted again. RDW_UPDATENOW: paints
// now every part of the window that is to be painted, with those the window
// system has asked for since the program last handled its messages (parts
// that another window or a drag's icon uncovered), from inside a handler
// that keeps the window busy; the user's input stays waiting (PeekMessageW),
// and no timer runs on the way. A window is painted together with
// its controls (RDW_ALLCHILDREN is implied); update and region must be
// null: the whole window.
BOOL RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
int GetSystemMetrics(int index);

// An icon resource of the module: the handle names the resource id; the
// window system finds the images for it. Null for a string name or id 0.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);

// A cursor of the system (IDC_ARROW, IDC_WAIT) when instance is null; null
// for anything else.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Shows cursor over the program's windows; returns the cursor shown before
// (IDC_ARROW's before the first call). The arrow lets every control show
// its own cursor again, as their class cursors do (the text cursor of an
// edit field).
HCURSOR SetCursor(HCURSOR cursor);

namespace win32_port {

// The resource id of an icon from LoadIconW; 0 for anything else.
int IconResourceId(HICON icon);

// The tip shown while the mouse rests on window; empty text: none. This is
// what comctl32's tooltip control does for a tool that is a whole window;
// the window system shows and hides the tip itself.
BOOL SetToolTipText(HWND window, std::u16string_view text);

// A window's message handler: what a window procedure is in Win32. The
// framework gives one to each window it creates.
class WindowProcedure {
 public:
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~WindowProcedure() = default;
};

// The window system behind the calls above; a back end implements it.
class WindowSink {
 public:
  virtual ~WindowSink() = default;

  // Delivers the message to the window's procedure; a window without one (a
  // control) gets its default processing.
  virtual LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // The window system's own processing of a message: WM_SETICON sets the
  // window's big or small icon (lParam the HICON) and returns the previous
  // one; WM_PAINT and WM_ICONERASEBKGND draw the window as usual; anything
  // else returns 0.
  virtual LRESULT DefaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // PeekMessageW: the user's input that has not been handled yet.
  virtual BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT removal) = 0;

  virtual HWND GetDlgItem(HWND dialog, int id) = 0;
  virtual int GetDlgCtrlID(HWND control) = 0;
  virtual BOOL EnableWindow(HWND window, BOOL enable) = 0;
  virtual BOOL IsWindowEnabled(HWND window) = 0;
  virtual BOOL SetWindowText(HWND window, std::u16string_view text) = 0;
  virtual std::u16string GetWindowText(HWND window) = 0;
  virtual HWND SetFocus(HWND window) = 0;
  virtual HWND GetFocus() = 0;
  virtual BOOL IsIconic(HWND window) = 0;
  virtual BOOL GetClientRect(HWND window, RECT* rect) = 0;
  virtual BOOL UpdateWindow(HWND window) = 0;
  virtual BOOL RedrawWindow(HWND window, UINT flags) = 0;
  // The cursor of SetCursor: a system cursor's handle from LoadCursorW.
  virtual HCURSOR SetCursor(HCURSOR cursor) = 0;
  virtual BOOL SetToolTipText(HWND window, std::u16string_view text) = 0;

  // A device context for painting the window, valid until EndPaint.
  virtual HDC BeginPaint(HWND window, PAINTSTRUCT* paint) = 0;
  virtual BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) = 0;
  virtual BOOL DrawIcon(HDC dc, int x, int y, HICON icon) = 0;
  virtual int GetSystemMetrics(int index) = 0;
};

// Installs sink (nullptr: no window system); returns the previous one.
WindowSink* SetWindowSink(WindowSink* sink);

}  // namespace win32_port
