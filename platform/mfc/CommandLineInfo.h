// CCommandLineInfo: what CWinApp::ParseCommandLine finds on the program's
// command line, one parameter at a time. An application derives from it to
// keep what it needs.
#pragma once

#include "mfc/CmdTarget.h"

class CCommandLineInfo : public CObject {
 public:
  CCommandLineInfo() = default;

  // One parameter, in command-line order. A flag began with '-' and comes
  // without it; anything else is a file name (here '/' begins a path, not
  // a flag). last is TRUE for the last parameter. Keeps nothing by default.
  virtual void ParseParam(LPCWSTR param, BOOL flag, BOOL last);
};
