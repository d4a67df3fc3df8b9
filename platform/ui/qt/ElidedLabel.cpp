#include "ui/qt/ElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace ui_qt {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

QRect ElidedLabel::TextArea() const {
  QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  // As a plain label has it: inside a frame, the text keeps half an x off
  // the side it is aligned to.
  const int indentation = indent() >= 0 ? indent() : frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0;
  const Qt::Alignment side = QStyle::visualAlignment(layoutDirection(), alignment());
  if (side & Qt::AlignLeft) area.setLeft(area.left() + indentation);
  if (side & Qt::AlignRight) area.setRight(area.right() - indentation);
  if (side & Qt::AlignTop) area.setTop(area.top() + indentation);
  if (side & Qt::AlignBottom) area.setBottom(area.bottom() - indentation);
  return area;
}

QString ElidedLabel::ShownText() const { return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextArea().width()); }

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  drawFrame(&painter);
  const int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
  style()->drawItemText(&painter, TextArea(), flags, palette(), isEnabled(), ShownText(), foregroundRole());
}

}  // namespace ui_qt
