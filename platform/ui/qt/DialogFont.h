// The font of a dialog template on this desktop, and its base units.
#pragma once

#include "ui/DialogTemplate.h"
#include "ui/qt/DialogUnits.h"

#include <QFont>

namespace ui_qt {

// The desktop's user-interface font stands in for the template's typeface
// (the Windows shell dialog font), at the template's size, weight and slant.
QFont DialogFontFor(const ui_port::DialogFont& templateFont);

// The font's average character width, and its character height as it draws
// the template's texts, in pixels. The height is that of the tallest line
// among the caption and the controls' texts: a language the font itself
// lacks (Chinese, on a desktop font of Latin letters) is drawn with a
// fallback font whose lines are taller, and a control that is a line high
// in dialog units must hold such a line whole.
DialogBaseUnits BaseUnitsOf(const QFont& font, const ui_port::DialogTemplate& dialogTemplate);

}  // namespace ui_qt
