/*
 * Gives the opaque drop handle its body, a list of paths. A handle starts in MakeDropHandle, is
 * read by DragQueryFileW and ends in DragFinish. Both shell calls raise a shared counter before
 * looking at the handle, so calls with a null handle count too.
 */
#include "win32/Shell32.h"

#include <algorithm>

struct HDROP__ {
  std::vector<std::u16string> paths;
};

namespace {

constexpr UINT kQueryCount = 0xFFFFFFFF;

win32_port::ShellCallCounts& CallCounts() {
  static win32_port::ShellCallCounts counts{};
  return counts;
}

}  // namespace

UINT DragQueryFileW(HDROP drop, UINT file, LPWSTR buffer, UINT size) {
  ++CallCounts().dragQueryFile;
  if (drop == nullptr) return 0;
  if (file == kQueryCount) return static_cast<UINT>(drop->paths.size());
  if (file >= drop->paths.size()) return 0;
  const std::u16string& path = drop->paths[file];
  if (buffer == nullptr) return static_cast<UINT>(path.size());
  // Must come before size - 1, which would wrap round for an unsigned 0.
  if (size == 0) return 0;
  const std::size_t copied = std::min<std::size_t>(path.size(), size - 1);
  std::copy_n(path.data(), copied, buffer);
  buffer[copied] = u'\0';
  return static_cast<UINT>(copied);
}

void DragFinish(HDROP drop) {
  ++CallCounts().dragFinish;
  delete drop;
}

namespace win32_port {

HDROP MakeDropHandle(const std::vector<std::u16string>& paths) { return new HDROP__{paths}; }

ShellCallCounts GetShellCallCounts() { return CallCounts(); }

void ResetShellCallCounts() { CallCounts() = ShellCallCounts{}; }

}  // namespace win32_port
