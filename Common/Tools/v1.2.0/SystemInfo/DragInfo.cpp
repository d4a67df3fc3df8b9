#include "SystemInfo/DragInfo.h"

#include "Base/Error.h"
#include "win32/Shell32.h"

#include <string>

namespace SystemInfo_ns {

namespace {

constexpr int kNullDropHandle = 1;
constexpr UINT kQueryCount = 0xFFFFFFFF;

[[noreturn]] void RaiseDragInfoError(int line, const Base_ns::String_cl& className, int code) {
  const Base_ns::ErrorItem_cl table[] = {{kNullDropHandle, Base_ns::TranslatableText(u"拖曳句柄不能为空。")}};
  throw Base_ns::SysError_cl(line, u"Common\\Tools\\v1.2.0\\SystemInfo\\DragInfo", className, code, table, 1, u"");
}

}  // namespace

DragInfo_cl::DragInfo_cl(HDROP drop) {
  if (drop == nullptr) RaiseDragInfoError(__LINE__, ClassName(), kNullDropHandle);

  const int itemCount = static_cast<int>(DragQueryFileW(drop, kQueryCount, nullptr, 0));
  // Each path is read whole: a path cut to a fixed buffer could name another file.
  std::u16string buffer;
  for (int item = 0; item < itemCount; ++item) {
    const UINT index = static_cast<UINT>(item);
    const UINT length = DragQueryFileW(drop, index, nullptr, 0);
    // The length leaves out the terminating zero: "a.png" is reported as 5 and needs 6 units.
    buffer.assign(static_cast<std::size_t>(length) + 1, u'\0');
    DragQueryFileW(drop, index, buffer.data(), static_cast<UINT>(buffer.size()));
    Add(Base_ns::String_cl(buffer.c_str()));
  }
  // Ends the handle's life, so no query may come after it.
  DragFinish(drop);
}

Base_ns::String_cl DragInfo_cl::ClassName() const { return u"DragInfo_cl"; }

}  // namespace SystemInfo_ns
