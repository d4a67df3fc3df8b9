// The main dialog: the selection of dropped image files, its status line,
// the four margin fields and the trim button.
#pragma once

#include "Base/String.h"
#include "app/Resource.h"
#include "mfc/Afxwin.h"

#include <list>

class CQuenbyDlg : public CDialog {
 public:
  enum { IDD = IDD_QUENBY_DIALOG };

  explicit CQuenbyDlg(CWnd* parent = nullptr);
  ~CQuenbyDlg() override;

  // The paths kept from the latest drop, in the order it gave them.
  const std::list<Base_ns::String_cl>& GetSelection() const { return m_selection; }

  DECLARE_MESSAGE_MAP()

 protected:
  BOOL OnInitDialog() override;

  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnDropFiles(HDROP drop);
  afx_msg void OnBnClickedTrim();

  // Rewrites the status line from the selection.
  void UpdateStatusText();

 private:
  // Enables the trim button exactly when something is selected.
  void UpdateTrimButton();

  HICON m_hIcon;
  std::list<Base_ns::String_cl> m_selection;
};
