// Device contexts: CDC wraps one, CPaintDC holds the one of a paint pass
// (BeginPaint on construction, EndPaint on destruction).
#pragma once

#include "mfc/CmdTarget.h"
#include "win32/UserWindows.h"

class CWnd;

class CDC : public CObject {
 public:
  HDC m_hDC = nullptr;

  HDC GetSafeHdc() const noexcept { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon);
};

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps{};

 private:
  HWND window_;
};
