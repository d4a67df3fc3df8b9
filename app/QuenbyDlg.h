// The main dialog: the selection of dropped image files, its status line,
// the four margin fields and the trim button.
#pragma once

#include "Base/String.h"
#include "app/Resource.h"
#include "mfc/Afxwin.h"

#include <list>
#include <string>
#include <vector>

class CQuenbyDlg : public CDialog {
 public:
  enum { IDD = IDD_QUENBY_DIALOG };

  explicit CQuenbyDlg(CWnd* parent = nullptr);
  ~CQuenbyDlg() override;

  // The paths kept from the latest drop, in the order it gave them.
  const std::list<Base_ns::String_cl>& GetSelection() const { return m_selection; }

  // Files the dialog takes as dropped on it when it opens (the command
  // line's); none by default.
  void SetFilesToOpen(std::vector<std::u16string> paths) { m_filesToOpen = std::move(paths); }

  DECLARE_MESSAGE_MAP()

 protected:
  BOOL OnInitDialog() override;

  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnDropFiles(HDROP drop);
  afx_msg void OnBnClickedTrim();
  afx_msg void OnEnChangeMargin();

  // Rewrites the status line from the selection.
  void UpdateStatusText();

 private:
  // Enables the trim button exactly when something is selected.
  void UpdateTrimButton();
  // The status line's text, and the path its tip shows (empty: no tip).
  void ShowStatus(const Base_ns::String_cl& text, const Base_ns::String_cl& path);
  // "正在裁剪 3/40：name.jpg", painted at once with whatever else of the
  // window needs painting: the batch holds the window.
  void ShowProgress(int number, int count, const Base_ns::String_cl& path);
  // What the batch did: how many files were trimmed and, when one failed,
  // the file that stopped it (null when none did). It stays until the
  // selection changes or a margin is edited.
  void ShowTrimResult(int trimmed, const Base_ns::String_cl* stoppedAt);

  HICON m_hIcon;
  std::list<Base_ns::String_cl> m_selection;
  std::vector<std::u16string> m_filesToOpen;
  CToolTipCtrl m_statusTip;
  // Whether the status line tells the latest batch's result.
  bool m_showsTrimResult = false;
};
