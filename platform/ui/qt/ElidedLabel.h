// A one-line label whose text, when it is too long for the label, gives
// way to "…" in its middle. The cut falls between characters, never inside
// one (a surrogate pair, a letter and its accents). The label's text stays
// whole: only what is drawn is shortened.
#pragma once

#include <QLabel>

namespace ui_qt {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent);

  // The text as it is drawn.
  QString ShownText() const;
  // Where it is drawn.
  QRect TextArea() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui_qt
