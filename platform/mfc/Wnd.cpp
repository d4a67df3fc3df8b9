#include "mfc/Wnd.h"

#include "mfc/DialogInt.h"
#include "mfc/WinApp.h"
#include "posix/PathText.h"

#include <new>
#include <string>

CWnd::~CWnd() = default;

CWnd* CWnd::GetDlgItem(int id) const {
  HWND control = ::GetDlgItem(m_hWnd, id);
  if (control == nullptr) return nullptr;
  // The lookup inserts an empty slot for a control seen for the first time; later calls give the
  // same object. The pointer is good until Detach clears the map.
  std::unique_ptr<CWnd>& wrapper = controls_[control];
  if (wrapper == nullptr) {
    wrapper = std::make_unique<CWnd>();
    wrapper->m_hWnd = control;
  }
  return wrapper.get();
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

BOOL CWnd::RedrawWindow(const RECT* update, HRGN region, UINT flags) {
  return ::RedrawWindow(m_hWnd, update, region, flags);
}

void CWnd::SetDlgItemText(int id, LPCWSTR text) { ::SetWindowTextW(::GetDlgItem(m_hWnd, id), text); }

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  HWND control = ::GetDlgItem(m_hWnd, id);
  if (control == nullptr) {
    if (translated != nullptr) *translated = FALSE;
    return 0;
  }
  // One unit more than the length leaves room for the terminator, which the resize then drops: for
  // "42" the buffer has 3 units and ends with 2.
  std::u16string text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return mfc_port::ReadDialogInt(text, isSigned != FALSE, translated);
}

void CWnd::SetFocus() { ::SetFocus(m_hWnd); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
  if (caption == nullptr) {
    const CWinApp* app = AfxGetApp();
    caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : u"";
  }
  return ::MessageBoxW(m_hWnd, text, caption, type);
}

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

void CWnd::GetClientRect(RECT* rect) const {
  if (rect == nullptr) return;
  if (!::GetClientRect(m_hWnd, rect)) *rect = RECT{0, 0, 0, 0};
}

LRESULT CWnd::Default() { return DefWindowProc(current_.message, current_.wParam, current_.lParam); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) return 0;
    return DefWindowProc(message, wParam, lParam);
  }
  if (const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0)) {
    return entry->handler(*this, wParam, lParam);
  }
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/) {
  // The high word is the notification code and the low word the id: a wParam of 0x00010005 is code
  // 1 from id 5.
  const UINT code = HIWORD(wParam);
  const UINT id = LOWORD(wParam);
  if (DispatchCommand(code, id)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->DispatchCommand(code, id) ? TRUE : FALSE;
}

void CWnd::OnPaint() { Default(); }

HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

void CWnd::OnDropFiles(HDROP /*drop*/) { Default(); }

void CWnd::Detach() noexcept {
  controls_.clear();
  m_hWnd = nullptr;
}

LRESULT CWnd::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A message may come before m_hWnd is set; taking the handle from it lets the handler use this
  // object's methods already.
  if (m_hWnd == nullptr) m_hWnd = window;

  // Nested messages (sent from within a handler) keep the outer one for
  // its Default().
  struct CurrentMessageScope {
    CurrentMessage& slot;
    CurrentMessage saved;
    // Restores on every way out. If a WM_COMMAND handler sends WM_SETICON to its own window, a
    // later Default() in it still replays WM_COMMAND.
    ~CurrentMessageScope() { slot = saved; }
  } scope{current_, current_};
  current_ = {message, wParam, lParam};

  try {
    return WindowProc(message, wParam, lParam);
  } catch (...) {
    ReportHandlerException(std::current_exception());
    return 0;
  }
}

void CWnd::ReportHandlerException(const std::exception_ptr& exception) {
  std::u16string text;
  try {
    // Rethrown only to sort it by type. bad_alloc has to be tested first, since it is itself a
    // std::exception.
    std::rethrow_exception(exception);
  } catch (const std::bad_alloc&) {
    text = u"Out of memory.";
  } catch (const std::exception& error) {
    text = posix::PathBytesToWide(error.what());
  } catch (...) {
    text = u"An unexpected error stopped the operation.";
  }
  try {
    MessageBox(text.c_str());
  } catch (...) {
    // Nothing more can be told.
  }
}
