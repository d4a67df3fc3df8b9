/*
 * Forwards the user32 window calls to one installed window system, the sink held in a file-wide
 * pointer that SetWindowSink swaps. The functions take care of what the sink's interface leaves
 * out: null arguments, the fallback result when nothing is installed, and copying text into a
 * caller's buffer. Icon and cursor handles are made here without the sink: they are numbers
 * dressed as pointers, in ranges that do not overlap, and must never be dereferenced.
 */
#include "win32/UserWindows.h"

#include <algorithm>
#include <iterator>

namespace {

// Not owned: nothing here deletes the sink, so whoever installs it must keep it alive until
// another one, or nullptr, takes its place. Access is not synchronised.
win32_port::WindowSink* installedSink = nullptr;

// Icon handles name their resource id: the id is the handle's value.
constexpr UINT_PTR kLargestResourceId = 0xFFFF;
// The system's cursors lie above the icon resources: base + cursor id.
constexpr UINT_PTR kSystemCursorBase = 0x10000;
// The same ids as IDC_ARROW and IDC_WAIT in the header; a further cursor has to be added in both
// places, or LoadCursorW returns null for it.
constexpr UINT_PTR kSystemCursorIds[] = {32512, 32514};

}  // namespace

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return installedSink != nullptr ? installedSink->SendMessage(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return installedSink != nullptr ? installedSink->DefaultProcedure(window, message, wParam, lParam) : 0;
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT removal) {
  if (message == nullptr || installedSink == nullptr) return FALSE;
  return installedSink->PeekMessage(message, window, first, last, removal);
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
  // Building a string view from a null pointer is undefined, so null text is turned into empty
  // text first.
  return installedSink->SetWindowText(window, text != nullptr ? std::u16string_view(text) : u"");
}

int GetWindowTextLengthW(HWND window) {
  return installedSink != nullptr ? static_cast<int>(installedSink->GetWindowText(window).size()) : 0;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const std::u16string text = installedSink != nullptr ? installedSink->GetWindowText(window) : std::u16string();
  // One unit is kept back for the NUL: with size 5, a text of 8 units gives 4 copied and the NUL
  // at buffer[4]. With size 1 only the NUL is written.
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

BOOL UpdateWindow(HWND window) { return installedSink != nullptr ? installedSink->UpdateWindow(window) : FALSE; }

BOOL RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags) {
  // The sink's RedrawWindow takes no area, so a request for part of a window fails here instead of
  // painting all of it.
  if (update != nullptr || region != nullptr || installedSink == nullptr) return FALSE;
  return installedSink->RedrawWindow(window, flags);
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
  // Null also passes IS_INTRESOURCE, as its upper bits are 0, hence the separate test.
  if (!IS_INTRESOURCE(name) || name == nullptr) return nullptr;
  return reinterpret_cast<HICON>(const_cast<WCHAR*>(name));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  const auto id = reinterpret_cast<UINT_PTR>(name);
  // The name is compared as a number and never read, so a string name simply matches no id.
  if (instance != nullptr || std::ranges::find(kSystemCursorIds, id) == std::end(kSystemCursorIds)) return nullptr;
  // For IDC_ARROW this is 0x10000 + 0x7F00 = 0x17F00, above the largest icon id, so IconResourceId
  // gives 0 for it.
  return reinterpret_cast<HCURSOR>(kSystemCursorBase + id);
}

HCURSOR SetCursor(HCURSOR cursor) { return installedSink != nullptr ? installedSink->SetCursor(cursor) : nullptr; }

namespace win32_port {

int IconResourceId(HICON icon) {
  const auto value = reinterpret_cast<UINT_PTR>(icon);
  return value <= kLargestResourceId ? static_cast<int>(value) : 0;
}

BOOL SetToolTipText(HWND window, std::u16string_view text) {
  return installedSink != nullptr ? installedSink->SetToolTipText(window, text) : FALSE;
}

WindowSink* SetWindowSink(WindowSink* sink) {
  WindowSink* previous = installedSink;
  installedSink = sink;
  return previous;
}

}  // namespace win32_port
