// The shell32 calls of a file drop, and the drop handle behind them.
#pragma once

#include "win32/WinTypes.h"

#include <string>
#include <vector>

// With file 0xFFFFFFFF: the number of dropped items. With a buffer: copies
// the item's path, cut to size - 1 units, plus a NUL and returns the units
// copied without the NUL. With a null buffer: the path's length. An index
// past the last item (or a null handle) gives 0.
UINT DragQueryFileW(HDROP drop, UINT file, LPWSTR buffer, UINT size);

// Releases the handle; it must not be used afterwards.
void DragFinish(HDROP drop);

namespace win32_port {

// A drop handle holding paths in this order, for the window system to hand
// to WM_DROPFILES. DragFinish frees it.
HDROP MakeDropHandle(const std::vector<std::u16string>& paths);

// How often the two shell calls ran since the last reset, for tests.
struct ShellCallCounts {
  int dragQueryFile;
  int dragFinish;
};
ShellCallCounts GetShellCallCounts();
void ResetShellCallCounts();

}  // namespace win32_port
