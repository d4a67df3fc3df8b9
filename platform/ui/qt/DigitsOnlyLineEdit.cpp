#include "ui/qt/DigitsOnlyLineEdit.h"

#include <QKeyEvent>

#include <algorithm>

namespace ui_qt {

namespace {

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Printable text that is not all digits. Control characters (editing keys,
// shortcuts such as Ctrl+V) are not typed text and pass.
bool TypesANonDigit(const QString& text) {
  const bool printable = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
  return !text.isEmpty() && printable && !std::all_of(text.begin(), text.end(), IsAsciiDigit);
}

// Ctrl and Ctrl+Shift combinations are shortcuts (paste, select all): the
// field never types their text.
bool IsShortcut(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  return modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
}

}  // namespace

DigitsOnlyLineEdit::DigitsOnlyLineEdit(QWidget* parent) : QLineEdit(parent) {
  // An input method would commit text without key presses; digits need none.
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void DigitsOnlyLineEdit::keyPressEvent(QKeyEvent* event) {
  if (!IsShortcut(*event) && TypesANonDigit(event->text())) {
    event->accept();  // refused, and not passed on to the dialog either
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace ui_qt
