#include "win32/UserWindows.h"

#include <algorithm>

namespace {

win32_port::WindowSink* installedSink = nullptr;

// Icon handles name their resource id: the id is the handle's value.
constexpr UINT_PTR kLargestResourceId = 0xFFFF;

}  // namespace

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return installedSink != nullptr ? installedSink->SendMessage(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return installedSink != nullptr ? installedSink->DefaultProcedure(window, message, wParam, lParam) : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
  return installedSink != nullptr ? installedSink->GetDlgItem(dialog, id) : nullptr;
}

int GetDlgCtrlID(HWND control) { return installedSink != nullptr ? installedSink->GetDlgCtrlID(control) : 0; }

BOOL EnableWindow(HWND window, BOOL enable) {
  return installedSink != nullptr ? installedSink->EnableWindow(window, enable) : FALSE;
}

BOOL IsWindowEnabled(HWND window) { return installedSink != nullptr ? installedSink->IsWindowEnabled(window) : FALSE; }

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (installedSink == nullptr) return FALSE;
  return installedSink->SetWindowText(window, text != nullptr ? std::u16string_view(text) : u"");
}

int GetWindowTextLengthW(HWND window) {
  return installedSink != nullptr ? static_cast<int>(installedSink->GetWindowText(window).size()) : 0;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const std::u16string text = installedSink != nullptr ? installedSink->GetWindowText(window) : std::u16string();
  const int copied = std::min(static_cast<int>(text.size()), size - 1);
  std::copy_n(text.begin(), copied, buffer);
  buffer[copied] = u'\0';
  return copied;
}

HWND SetFocus(HWND window) { return installedSink != nullptr ? installedSink->SetFocus(window) : nullptr; }

HWND GetFocus() { return installedSink != nullptr ? installedSink->GetFocus() : nullptr; }

BOOL IsIconic(HWND window) { return installedSink != nullptr ? installedSink->IsIconic(window) : FALSE; }

BOOL GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr || installedSink == nullptr) return FALSE;
  return installedSink->GetClientRect(window, rect);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (paint == nullptr || installedSink == nullptr) return nullptr;
  return installedSink->BeginPaint(window, paint);
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr || installedSink == nullptr) return FALSE;
  return installedSink->EndPaint(window, paint);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return installedSink != nullptr ? installedSink->DrawIcon(dc, x, y, icon) : FALSE;
}

int GetSystemMetrics(int index) { return installedSink != nullptr ? installedSink->GetSystemMetrics(index) : 0; }

HICON LoadIconW(HINSTANCE /*instance*/, LPCWSTR name) {
  if (!IS_INTRESOURCE(name) || name == nullptr) return nullptr;
  return reinterpret_cast<HICON>(const_cast<WCHAR*>(name));
}

namespace win32_port {

int IconResourceId(HICON icon) {
  const auto value = reinterpret_cast<UINT_PTR>(icon);
  return value <= kLargestResourceId ? static_cast<int>(value) : 0;
}

WindowSink* SetWindowSink(WindowSink* sink) {
  WindowSink* previous = installedSink;
  installedSink = sink;
  return previous;
}

}  // namespace win32_port
