/*
 * Prepares the common controls and the framework, then runs the dialog with the command line's
 * files. They must be set before DoModal, because the dialog reads them while it opens.
 */
#include "app/QuenbyApp.h"

#include "app/QuenbyCommandLineInfo.h"
#include "app/QuenbyDlg.h"

CQuenbyApp::CQuenbyApp() : CWinAppEx(TRUE) {}

CQuenbyApp::~CQuenbyApp() = default;

BEGIN_MESSAGE_MAP(CQuenbyApp, CWinAppEx)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL CQuenbyApp::InitInstance() {
  INITCOMMONCONTROLSEX commonControls{};
  commonControls.dwSize = sizeof(commonControls);
  commonControls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&commonControls);

  CWinAppEx::InitInstance();
  AfxEnableControlContainer();
  SetRegistryKey(u"应用程序向导生成的本地应用程序");

  CQuenbyCommandLineInfo commandLine;
  ParseCommandLine(commandLine);

  CQuenbyDlg dialog;
  dialog.SetFilesToOpen(commandLine.Files());
  m_pMainWnd = &dialog;
  dialog.DoModal();

  // The dialog is gone with this scope; there is no main window any more.
  m_pMainWnd = nullptr;
  // FALSE keeps the framework from starting a message loop; DoModal has already run its own.
  return FALSE;
}
