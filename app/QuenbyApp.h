// The application: its start-up runs the main dialog, then the process ends.
#pragma once

#include "mfc/Afxwin.h"

class CQuenbyApp : public CWinAppEx {
 public:
  CQuenbyApp();
  ~CQuenbyApp() override;

  DECLARE_MESSAGE_MAP()

 public:
  BOOL InitInstance() override;
};
