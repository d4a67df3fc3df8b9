/*
 * Brackets a paint pass, with BeginPaint and EndPaint sharing one window handle and m_ps.
 */
#include "mfc/PaintDC.h"

#include "mfc/Wnd.h"

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

CPaintDC::CPaintDC(CWnd* window) : window_(window != nullptr ? window->m_hWnd : nullptr) {
  m_hDC = ::BeginPaint(window_, &m_ps);
}

CPaintDC::~CPaintDC() {
  if (m_hDC != nullptr) ::EndPaint(window_, &m_ps);
}
