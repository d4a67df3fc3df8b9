/*
 * Keeps the class mask of the last accepted request in one process-wide variable; a refused
 * request leaves it unchanged.
 */
#include "win32/Comctl32.h"

namespace {

DWORD registeredClasses = 0;

}  // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  registeredClasses = init->dwICC;
  return TRUE;
}

namespace win32_port {

DWORD RegisteredCommonControlClasses() { return registeredClasses; }

}  // namespace win32_port
