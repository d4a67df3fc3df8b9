/*
 * Attaches tip texts to the controls of one parent window, remembering which handles were added.
 */
#include "mfc/ToolTipCtrl.h"

#include <algorithm>

BOOL CToolTipCtrl::Create(CWnd* parent) {
  if (parent == nullptr || parent->m_hWnd == nullptr) return FALSE;
  parent_ = parent->m_hWnd;
  return TRUE;
}

bool CToolTipCtrl::Holds(const CWnd* tool) const {
  return tool != nullptr && std::ranges::find(tools_, tool->m_hWnd) != tools_.end();
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, LPCWSTR text) {
  // The parent must find this very window under the control's id.
  if (parent_ == nullptr || tool == nullptr || ::GetDlgItem(parent_, tool->GetDlgCtrlID()) != tool->m_hWnd) {
    return FALSE;
  }
  if (!Holds(tool)) tools_.push_back(tool->m_hWnd);
  UpdateTipText(text, tool);
  return TRUE;
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* tool) {
  // Windows never added are ignored; null text counts as empty.
  if (Holds(tool)) win32_port::SetToolTipText(tool->m_hWnd, text != nullptr ? text : u"");
}
