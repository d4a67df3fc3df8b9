// The comctl32 call of the start-up: registering the common control classes.
#pragma once

#include "win32/WinTypes.h"

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};

constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;

// The controls need no registration here; records the request and
// succeeds for a record of the right size.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

namespace win32_port {

// The classes of the latest successful InitCommonControlsEx (0 before any),
// so a start-up can be checked.
DWORD RegisteredCommonControlClasses();

}  // namespace win32_port
