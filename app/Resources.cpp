/*
 * Builds the resource tables as function statics on the first call, so the returned reference
 * stays valid afterwards.
 */
#include "app/Resources.h"

#include "app/QuenbyDialogTemplate.h"
#include "app/Resource.h"

const mfc_port::ModuleResources& QuenbyResources() {
  static const mfc_port::DialogResource dialogs[] = {{IDD_QUENBY_DIALOG, &QuenbyDialogTemplate()}};
  static const UINT icons[] = {IDR_MAINFRAME};
  static const mfc_port::ModuleResources resources{dialogs, icons};
  return resources;
}
