// The user32 window calls: messages, control text and state, focus, the
// client area, painting, icons and metrics.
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

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

// Integer resource names.
inline LPCWSTR MAKEINTRESOURCEW(UINT_PTR id) { return reinterpret_cast<LPCWSTR>(id & 0xFFFF); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0; }

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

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

HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
int GetSystemMetrics(int index);

// An icon resource of the module: the handle names the resource id; the
// window system finds the images for it. Null for a string name or id 0.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);

namespace win32_port {

// The resource id of an icon from LoadIconW; 0 for anything else.
int IconResourceId(HICON icon);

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

  // A device context for painting the window, valid until EndPaint.
  virtual HDC BeginPaint(HWND window, PAINTSTRUCT* paint) = 0;
  virtual BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) = 0;
  virtual BOOL DrawIcon(HDC dc, int x, int y, HICON icon) = 0;
  virtual int GetSystemMetrics(int index) = 0;
};

// Installs sink (nullptr: no window system); returns the previous one.
WindowSink* SetWindowSink(WindowSink* sink);

}  // namespace win32_port
