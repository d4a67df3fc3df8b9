// The executable's resources: dialog IDD_QUENBY_DIALOG and icon IDR_MAINFRAME.
#pragma once

#include "mfc/ModuleResources.h"

const mfc_port::ModuleResources& QuenbyResources();
