// The font of a dialog template on this desktop, and its base units.
#pragma once

#include "ui/DialogTemplate.h"
#include "ui/qt/DialogUnits.h"

#include <QFont>

namespace ui_qt {

// The desktop's user-interface font stands in for the template's typeface
// (the Windows shell dialog font), at the template's size, weight and slant.
QFont DialogFontFor(const ui_port::DialogFont& templateFont);

// The font's average character width and its height, in pixels.
DialogBaseUnits BaseUnitsOf(const QFont& font);

}  // namespace ui_qt
