// The main dialog's template (resource IDD_QUENBY_DIALOG).
#pragma once

#include "ui/DialogTemplate.h"

const ui_port::DialogTemplate& QuenbyDialogTemplate();
