// CDialog: a dialog made from a template resource and run modally.
//
// OK and Cancel (WM_COMMAND IDOK and IDCANCEL, which the window system
// sends for Enter, Esc and the close box) end the dialog through the
// virtual OnOK and OnCancel.
#pragma once

#include "mfc/Wnd.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Creates the dialog from its template, sends it WM_INITDIALOG, puts the
  // focus on the first enabled tab stop when OnInitDialog returns TRUE,
  // and runs it until EndDialog. Returns EndDialog's result, or -1 when the
  // template or the window system is missing or the window cannot be made.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();

  void EndDialog(int result);

 protected:
  virtual void OnOK();
  virtual void OnCancel();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FocusFirstTabStop();

  UINT templateId_;
  CWnd* parent_;

  DECLARE_MESSAGE_MAP()
};
