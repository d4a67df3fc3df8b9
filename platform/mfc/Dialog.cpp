/*
 * Runs a template-based dialog modally on the installed window backend. DoModal creates the
 * window, sends it WM_INITDIALOG and then stays in RunModal. OK and Cancel commands arrive through
 * the message map at OnOK and OnCancel, whose EndDialog call gives the backend the result.
 */
#include "mfc/Dialog.h"

#include "mfc/ModuleResources.h"
#include "ui/WindowBackend.h"
#include "win32/WindowStyles.h"

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  const ui_port::DialogTemplate* dialogTemplate = mfc_port::FindDialogTemplate(templateId_);
  ui_port::WindowBackend* backend = ui_port::InstalledBackend();
  if (dialogTemplate == nullptr || backend == nullptr) return -1;

  HWND window =
      backend->CreateDialogWindow(*dialogTemplate, parent_ != nullptr ? parent_->m_hWnd : nullptr, Procedure());
  if (window == nullptr) return -1;
  m_hWnd = window;

  // Destroys the window however the run ends.
  struct WindowScope {
    CDialog& dialog;
    ui_port::WindowBackend& backend;
    ~WindowScope() {
      // The window goes first, because its handle is read from the dialog that Detach then
      // separates from it.
      backend.DestroyDialogWindow(dialog.m_hWnd);
      dialog.Detach();
    }
  } scope{*this, *backend};

  if (SendMessage(WM_INITDIALOG, 0, 0) != FALSE) FocusFirstTabStop();
  // The result is obtained before scope's destructor destroys the window.
  return backend->RunModal(window);
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::EndDialog(int result) {
  if (ui_port::WindowBackend* backend = ui_port::InstalledBackend(); backend != nullptr && m_hWnd) {
    backend->EndModal(m_hWnd, result);
  }
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Answered ahead of the message map, so that OnInitDialog's return value reaches the test in
  // DoModal.
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

void CDialog::FocusFirstTabStop() {
  const ui_port::DialogTemplate* dialogTemplate = mfc_port::FindDialogTemplate(templateId_);
  if (dialogTemplate == nullptr) return;
  for (const ui_port::ControlTemplate& control : dialogTemplate->controls) {
    // Template order decides which tab stop is first; missing or disabled controls are passed
    // over.
    if ((control.style & WS_TABSTOP) == 0) continue;
    HWND handle = ::GetDlgItem(m_hWnd, control.id);
    if (handle != nullptr && ::IsWindowEnabled(handle)) {
      ::SetFocus(handle);
      return;
    }
  }
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()
