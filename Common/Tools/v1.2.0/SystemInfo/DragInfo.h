// DragInfo_cl: the paths of a shell file drop, as a list.
#pragma once

#include "Base/String.h"
#include "Container/List"
#include "win32/WinTypes.h"

namespace SystemInfo_ns {

// Filled from a drop handle in the shell's order, files and folders alike;
// the handle is released once every path is stored. Afterwards it is an
// ordinary list of paths.
class DragInfo_cl : public Container_ns::List_tl<Base_ns::String_cl> {
 public:
  // Raises code 1 for a null handle, before any shell call; passes on the
  // list's code 21 when memory runs out, leaving the handle unreleased.
  explicit DragInfo_cl(HDROP drop);

  Base_ns::String_cl ClassName() const override;
};

}  // namespace SystemInfo_ns
