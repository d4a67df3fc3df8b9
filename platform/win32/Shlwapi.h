// The shlwapi path helper of the system.
#pragma once

#include "win32/WinTypes.h"

// Points at the last '.' of the path's last component (after the last '\' or
// '/'), or at the terminating NUL when that component has no '.'.
LPCWSTR PathFindExtensionW(LPCWSTR path);
