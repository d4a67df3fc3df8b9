// The resources of the executable: its dialog templates and icons by id.
// The executable (or a test) installs its table before the framework runs.
#pragma once

#include "ui/DialogTemplate.h"
#include "win32/WinTypes.h"

#include <span>

namespace mfc_port {

struct DialogResource {
  UINT id;
  const ui_port::DialogTemplate* dialogTemplate;
};

struct ModuleResources {
  std::span<const DialogResource> dialogs;
  std::span<const UINT> icons;
};

// Installs resources (nullptr: none); returns the previous table.
const ModuleResources* SetModuleResources(const ModuleResources* resources);

// Null when the installed table has no such dialog.
const ui_port::DialogTemplate* FindDialogTemplate(UINT id);
bool HasIconResource(UINT id);

}  // namespace mfc_port
