// CToolTipCtrl: tips for the controls of a window, each shown while the
// mouse rests on its control. The window system shows and hides them
// itself, so no mouse message needs relaying; the tips go with their
// controls.
#pragma once

#include "mfc/CmdTarget.h"
#include "mfc/Wnd.h"

#include <vector>

class CToolTipCtrl : public CObject {
 public:
  // The tips of parent's controls; FALSE when parent has no window.
  BOOL Create(CWnd* parent);
  // A tip with this text for the control; FALSE before Create or for a
  // window that is not parent's.
  BOOL AddTool(CWnd* tool, LPCWSTR text);
  // The new text of the control's tip; empty: no tip.
  void UpdateTipText(LPCWSTR text, CWnd* tool);

 private:
  bool Holds(const CWnd* tool) const;

  HWND parent_ = nullptr;
  std::vector<HWND> tools_;
};
