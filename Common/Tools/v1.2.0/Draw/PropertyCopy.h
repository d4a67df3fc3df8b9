// Copying a bitmap's property items (the metadata of its file) to another
// bitmap, so that a new bitmap made from an old one describes the same
// picture.
#pragma once

#include "gdiplus/Gdiplus.h"

namespace Draw_ns {

// Sets every item of from on to. The statuses are not examined: items that
// cannot be read are not copied. Throws std::bad_alloc when no memory can
// be had for the items.
void CopyPropertyItems(Gdiplus::Image& from, Gdiplus::Image& to);

}  // namespace Draw_ns
