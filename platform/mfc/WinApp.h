// The application classes and the entry point.
//
// The executable defines exactly one object of a CWinApp-derived class,
// constructed during static initialisation. AfxWinMain finds it, gives it
// the command line, runs its InitInstance and, when that returns FALSE, its
// ExitInstance; the result is the process's exit code. There is no
// application message loop: the only loops are those of modal dialogs.
#pragma once

#include "mfc/CmdTarget.h"
#include "mfc/CommandLineInfo.h"

#include <string>
#include <vector>

class CWnd;
class COccManager;

class CWinThread : public CCmdTarget {
 public:
  // The window that stands for the application, set by InitInstance.
  CWnd* m_pMainWnd = nullptr;

  virtual BOOL InitInstance();
  // The exit code of the process.
  virtual int ExitInstance();
  // Runs after an InitInstance that returned TRUE; with no application
  // loop of its own it goes straight to ExitInstance.
  virtual int Run();
};

class CWinApp : public CWinThread {
 public:
  // appName null: the executable's file name without its extension.
  explicit CWinApp(LPCWSTR appName = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override;

  HICON LoadIcon(UINT id) const;

  // Gives info the command line's parameters, in order. A lone "--" is
  // not passed on: every parameter after it is a file name, even one that
  // begins with '-'.
  void ParseCommandLine(CCommandLineInfo& info);

  // The help command: no help file exists on this platform, so it does
  // nothing.
  afx_msg void OnHelp();

  // The name, used as the caption of boxes that are given none.
  LPCWSTR m_pszAppName = nullptr;
  // The registry key name given to SetRegistryKey; null before.
  LPCWSTR m_pszRegistryKey = nullptr;
  HINSTANCE m_hInstance = nullptr;

 protected:
  // Records the key's name only: nothing is read from or written to any
  // settings store.
  void SetRegistryKey(LPCWSTR key);

 private:
  friend int AfxWinMain(int argc, char** argv);
  void SetCurrentHandles();

  bool nameGiven_;
  std::u16string appName_;
  std::u16string registryKey_;
  // The command line after the program's name.
  std::vector<std::u16string> arguments_;

  DECLARE_MESSAGE_MAP()
};

class CWinAppEx : public CWinApp {
 public:
  explicit CWinAppEx(BOOL resourceSmartUpdate = FALSE);

  BOOL m_bResourceSmartUpdate;

  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// Controls are all native here; records that the application asked.
void AfxEnableControlContainer(COccManager* siteFactory = nullptr);

// The framework's entry point, called from main with its arguments (as
// bytes; they are the application's command line in UTF-16).
int AfxWinMain(int argc = 0, char** argv = nullptr);

namespace mfc_port {

bool IsControlContainerEnabled();

}  // namespace mfc_port
