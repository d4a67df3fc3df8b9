// UTF-16 text between the system's strings and Qt's, unit for unit: lone
// surrogates (the bytes of file names that are not UTF-8) stay as they are.
#pragma once

#include <QString>
#include <QStringView>
#include <QTextDocument>

#include <string>
#include <string_view>

namespace ui_qt {

inline QString ToQString(std::u16string_view text) {
  return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

// A tool tip that Qt shows as the text it is, on one line, never as markup
// (a file may be named "<b>.png"): the text itself, unless Qt would take it
// for markup; then the text escaped in a paragraph that keeps it on one line.
inline QString PlainToolTip(std::u16string_view text) {
  QString plain = ToQString(text);
  if (!Qt::mightBeRichText(plain)) return plain;
  return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(plain.toHtmlEscaped());
}

inline std::u16string ToU16String(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

}  // namespace ui_qt
