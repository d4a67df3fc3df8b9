/*
 * Holds the single application object and drives its run. The object registers itself on
 * construction, so it must exist before AfxWinMain, which stores the arguments and calls
 * InitInstance, then Run or ExitInstance. ParseCommandLine reads those stored arguments, so it
 * finds them from InitInstance onwards.
 */
#include "mfc/WinApp.h"

#include "mfc/ModuleResources.h"
#include "posix/PathText.h"
#include "win32/Kernel32.h"

#include <stdexcept>
#include <vector>

namespace {

CWinApp* theOneApp = nullptr;
bool controlContainerEnabled = false;

// The handle of the executable module; its resources are the installed table.
HINSTANCE ExecutableModule() {
  static int module;
  return reinterpret_cast<HINSTANCE>(&module);
}

// The executable's file name without its extension.
std::u16string ExecutableName() {
  std::vector<WCHAR> buffer(1024);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length equal to the buffer size means the path was cut off, so the buffer doubles and the
    // call is repeated.
    if (length < buffer.size()) {
      std::u16string path(buffer.data(), length);
      const std::size_t slash = path.find_last_of(u"/\\");
      std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
      const std::size_t dot = name.find_last_of(u'.');
      // A leading dot is part of the name: viewer.bin becomes viewer, but .viewer stays whole.
      if (dot != std::u16string::npos && dot != 0) name.resize(dot);
      return name;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return 0; }

int CWinThread::Run() { return ExitInstance(); }

CWinApp::CWinApp(LPCWSTR appName) : nameGiven_(appName != nullptr) {
  if (theOneApp != nullptr) throw std::logic_error("only one application object may exist");
  if (nameGiven_) appName_ = appName;
  SetCurrentHandles();
  // Registered last, so that an exception earlier in the constructor leaves no pointer to a dead
  // object.
  theOneApp = this;
}

CWinApp::~CWinApp() {
  if (theOneApp == this) theOneApp = nullptr;
}

void CWinApp::SetCurrentHandles() {
  m_hInstance = ExecutableModule();
  if (!nameGiven_) appName_ = ExecutableName();
  // Taken again on each call, since assigning appName_ may move its characters.
  m_pszAppName = appName_.c_str();
}

BOOL CWinApp::InitInstance() { return TRUE; }

HICON CWinApp::LoadIcon(UINT id) const {
  if (!mfc_port::HasIconResource(id)) return nullptr;
  return LoadIconW(m_hInstance, MAKEINTRESOURCEW(id));
}

void CWinApp::OnHelp() {}

void CWinApp::SetRegistryKey(LPCWSTR key) {
  registryKey_ = key != nullptr ? key : u"";
  // Null clears the public pointer, while an empty key leaves it pointing at an empty string.
  m_pszRegistryKey = key != nullptr ? registryKey_.c_str() : nullptr;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  struct Parameter {
    const std::u16string* text;
    bool flag;
  };
  // Gathered before any is reported, so that the last flag is right even when the command line
  // ends in "--", which is itself not a parameter.
  std::vector<Parameter> parameters;
  bool filesOnly = false;
  for (const std::u16string& argument : arguments_) {
    if (!filesOnly && argument == u"--") {
      filesOnly = true;
      continue;
    }
    // A lone "-" is a file name. For -x a -- -b, the calls get x as a flag, then a and -b as
    // files, the latter marked last.
    parameters.push_back({&argument, !filesOnly && argument.size() > 1 && argument.front() == u'-'});
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const Parameter& parameter = parameters[i];
    info.ParseParam(parameter.text->c_str() + (parameter.flag ? 1 : 0), parameter.flag ? TRUE : FALSE,
                    i + 1 == parameters.size() ? TRUE : FALSE);
  }
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinAppEx::CWinAppEx(BOOL resourceSmartUpdate) : m_bResourceSmartUpdate(resourceSmartUpdate) {}

BEGIN_MESSAGE_MAP(CWinAppEx, CWinApp)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() { return theOneApp; }

CWnd* AfxGetMainWnd() { return theOneApp != nullptr ? theOneApp->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return ExecutableModule(); }

HINSTANCE AfxGetResourceHandle() { return ExecutableModule(); }

void AfxEnableControlContainer(COccManager* /*siteFactory*/) { controlContainerEnabled = true; }

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;
  app->SetCurrentHandles();
  app->arguments_.clear();
  for (int i = 1; i < argc; ++i) app->arguments_.push_back(posix::PathBytesToWide(argv[i]));
  // Run reaches ExitInstance by itself in the base version; a failed InitInstance goes there
  // directly.
  const int exitCode = app->InitInstance() ? app->Run() : app->ExitInstance();
  app->m_pMainWnd = nullptr;
  return exitCode;
}

namespace mfc_port {

bool IsControlContainerEnabled() { return controlContainerEnabled; }

}  // namespace mfc_port
