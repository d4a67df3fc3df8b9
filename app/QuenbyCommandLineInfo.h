// The files named on the command line ("Open with", vorlane *.png), which
// the dialog takes as a drop of those files. Options were dealt with before
// the framework started; any flag that reaches here is ignored.
#pragma once

#include "mfc/Afxwin.h"

#include <string>
#include <vector>

class CQuenbyCommandLineInfo : public CCommandLineInfo {
 public:
  void ParseParam(LPCWSTR param, BOOL flag, BOOL last) override;

  // Full paths, as a drop gives them: a relative name is taken from the
  // current folder. In command-line order.
  const std::vector<std::u16string>& Files() const { return m_files; }

 private:
  std::vector<std::u16string> m_files;
};
