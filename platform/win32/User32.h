// The user32 calls of the error model: message boxes.
#pragma once

#include "win32/WinTypes.h"

constexpr UINT MB_OK = 0x00000000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Shows a modal box through the installed window system and returns the
// button that closed it.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

namespace win32_port {

// Where message boxes go. The window-system back end installs its own;
// the default writes caption and text to standard error.
class MessageBoxSink {
 public:
  virtual ~MessageBoxSink() = default;
  virtual int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) = 0;
};

// Installs sink (nullptr: the standard-error default); returns the previous one.
MessageBoxSink* SetMessageBoxSink(MessageBoxSink* sink);

}  // namespace win32_port
