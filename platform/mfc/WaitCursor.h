// CWaitCursor: the wait cursor for as long as the object lives, over a
// piece of work that keeps the user waiting; the cursor shown before comes
// back when it goes, also when the work ends with an exception.
#pragma once

#include "win32/UserWindows.h"

class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};
