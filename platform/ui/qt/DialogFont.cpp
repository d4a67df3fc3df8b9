/*
 * Builds the Qt font for a dialog template and measures a font for the pixel sizes that dialog
 * units scale by. Width comes from the font alone, height also from laying out the caption and
 * each control's text.
 */
#include "ui/qt/DialogFont.h"

#include "ui/qt/QtText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ui_qt {

namespace {

constexpr int kLightestWeight = 1;
constexpr int kHeaviestWeight = 1000;

// Used when a font reports no average width.
QString LatinAlphabet() { return QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"); }

// The height of one line of text in font, with the fallback fonts that
// draw the characters font lacks; 0 for no text.
int LineHeight(const QFont& font, std::u16string_view text) {
  if (text.empty()) return 0;
  // QFontMetrics::height() knows only the font itself; a laid-out line also counts the fallback
  // fonts it used.
  QTextLayout layout(ToQString(text), font);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  return line.isValid() ? static_cast<int>(std::ceil(line.height())) : 0;
}

}  // namespace

QFont DialogFontFor(const ui_port::DialogFont& templateFont) {
  QFont font = QApplication::font();
  if (templateFont.pointSize > 0) font.setPointSize(templateFont.pointSize);
  // A weight outside 1 to 1000, such as 0, keeps the desktop font's own weight.
  if (templateFont.weight >= kLightestWeight && templateFont.weight <= kHeaviestWeight) {
    font.setWeight(static_cast<QFont::Weight>(templateFont.weight));
  }
  font.setItalic(templateFont.italic);
  return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font, const ui_port::DialogTemplate& dialogTemplate) {
  const QFontMetrics metrics(font);
  int height = metrics.height();
  height = std::max(height, LineHeight(font, dialogTemplate.caption));
  for (const ui_port::ControlTemplate& control : dialogTemplate.controls) {
    height = std::max(height, LineHeight(font, control.text));
  }
  int averageWidth = metrics.averageCharWidth();
  if (averageWidth <= 0) {
    const QString alphabet = LatinAlphabet();
    const int letters = static_cast<int>(alphabet.size());
    // Half the divisor rounds to nearest: 52 letters spanning 390 pixels give (390 + 26) / 52 = 8,
    // not 7.
    averageWidth = (metrics.horizontalAdvance(alphabet) + letters / 2) / letters;
  }
  // At least 1 each way, since a zero unit would scale every control to nothing.
  return DialogBaseUnits{averageWidth > 0 ? averageWidth : 1, height > 0 ? height : 1};
}

}  // namespace ui_qt
