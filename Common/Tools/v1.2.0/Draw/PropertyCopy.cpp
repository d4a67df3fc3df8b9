#include "Draw/PropertyCopy.h"

#include <vector>

namespace Draw_ns {

void CopyPropertyItems(Gdiplus::Image& from, Gdiplus::Image& to) {
  UINT bytes = 0;
  UINT count = 0;
  from.GetPropertySize(&bytes, &count);
  if (count == 0) return;
  // Records first, then their values: a buffer of records keeps them aligned.
  std::vector<Gdiplus::PropertyItem> buffer(bytes / sizeof(Gdiplus::PropertyItem) + 1);
  if (from.GetAllPropertyItems(bytes, count, buffer.data()) != Gdiplus::Ok) return;
  for (UINT i = 0; i < count; ++i) to.SetPropertyItem(&buffer[i]);
}

}  // namespace Draw_ns
