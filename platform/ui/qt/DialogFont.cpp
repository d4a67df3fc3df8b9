/*
 * Builds the desktop font for a template and measures the base units that its dialog units are
 * scaled by.
 */
#include "ui/qt/DialogFont.h"

#include <QApplication>
#include <QFontMetrics>
#include <QString>

namespace ui_qt {

namespace {

constexpr int kLightestWeight = 1;
constexpr int kHeaviestWeight = 1000;

// Used when a font reports no average width.
QString LatinAlphabet() { return QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"); }

}  // namespace

QFont DialogFontFor(const ui_port::DialogFont& templateFont) {
  QFont font = QApplication::font();
  // A size or weight outside its range leaves the desktop font's own value in place.
  if (templateFont.pointSize > 0) font.setPointSize(templateFont.pointSize);
  if (templateFont.weight >= kLightestWeight && templateFont.weight <= kHeaviestWeight) {
    font.setWeight(static_cast<QFont::Weight>(templateFont.weight));
  }
  font.setItalic(templateFont.italic);
  return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  int averageWidth = metrics.averageCharWidth();
  if (averageWidth <= 0) {
    const QString alphabet = LatinAlphabet();
    const int letters = static_cast<int>(alphabet.size());
    // Half the letter count is added to round to nearest: an advance of 390 over 52 letters gives
    // (390 + 26) / 52 = 8.
    averageWidth = (metrics.horizontalAdvance(alphabet) + letters / 2) / letters;
  }
  // At least 1, so that sizes do not collapse to zero.
  return DialogBaseUnits{averageWidth > 0 ? averageWidth : 1, metrics.height() > 0 ? metrics.height() : 1};
}

}  // namespace ui_qt
