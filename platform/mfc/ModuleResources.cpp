/*
 * Looks up dialog templates and icon ids in the one installed table.
 */
#include "mfc/ModuleResources.h"

#include <algorithm>

namespace mfc_port {

namespace {

const ModuleResources* installedResources = nullptr;

}  // namespace

const ModuleResources* SetModuleResources(const ModuleResources* resources) {
  const ModuleResources* previous = installedResources;
  // Only the pointer is kept, so the table must outlive its use here.
  installedResources = resources;
  return previous;
}

const ui_port::DialogTemplate* FindDialogTemplate(UINT id) {
  if (installedResources == nullptr) return nullptr;
  for (const DialogResource& dialog : installedResources->dialogs) {
    // With duplicate ids the first entry wins; its template pointer is returned as stored.
    if (dialog.id == id) return dialog.dialogTemplate;
  }
  return nullptr;
}

bool HasIconResource(UINT id) {
  return installedResources != nullptr &&
         std::ranges::find(installedResources->icons, id) != installedResources->icons.end();
}

}  // namespace mfc_port
