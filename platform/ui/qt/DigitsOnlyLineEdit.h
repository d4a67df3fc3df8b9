// A one-line field that takes only the digits 0-9 from the keyboard.
//
// Only typed characters are refused: text that is pasted, dropped or set by
// the program goes in as it is, so the field is not a validator.
#pragma once

#include <QLineEdit>

namespace ui_qt {

class DigitsOnlyLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit DigitsOnlyLineEdit(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ui_qt
