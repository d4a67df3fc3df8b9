#include "ui/qt/DialogWindow.h"

#include "ui/qt/UriList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSysInfo>

namespace ui_qt {

namespace {

const QString& UriListFormat() {
  static const QString format = QStringLiteral("text/uri-list");
  return format;
}

Qt::WindowFlags DialogWindowFlags(bool owned) {
  // A caption with a close box and nothing to minimise, maximise or resize.
  return (owned ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

// Files are only ever copied onto the dialog: a drop that the source took
// for a move could make it delete the files we are about to trim.
bool AcceptAsCopy(QDropEvent& event) {
  if (!(event.possibleActions() & Qt::CopyAction) || DroppedLocalPaths(event.mimeData()).empty()) {
    event.ignore();
    return false;
  }
  event.setDropAction(Qt::CopyAction);
  event.accept();
  return true;
}

}  // namespace

std::vector<std::string> DroppedLocalPaths(const QMimeData* data) {
  if (data == nullptr || !data->hasFormat(UriListFormat())) return {};
  const QByteArray uriList = data->data(UriListFormat());
  const QByteArray hostName = QSysInfo::machineHostName().toUtf8();
  return LocalPathsFromUriList(std::string_view(uriList.constData(), uriList.size()),
                               std::string_view(hostName.constData(), hostName.size()));
}

// Screen readers see a dialog window as a dialog, not as a plain window.
QAccessibleInterface* AccessibleDialog(const QString& /*className*/, QObject* object) {
  auto* window = qobject_cast<DialogWindow*>(object);
  return window != nullptr ? new QAccessibleWidget(window, QAccessible::Dialog) : nullptr;
}

DialogWindow::DialogWindow(DialogInput& input, bool owned, bool acceptsFiles)
    : QWidget(nullptr, DialogWindowFlags(owned)), input_(input) {
  static const bool accessibleAsDialog = (QAccessible::installFactory(&AccessibleDialog), true);
  static_cast<void>(accessibleAsDialog);
  setAcceptDrops(acceptsFiles);
}

void DialogWindow::dragEnterEvent(QDragEnterEvent* event) { AcceptAsCopy(*event); }

void DialogWindow::dragMoveEvent(QDragMoveEvent* event) { AcceptAsCopy(*event); }

void DialogWindow::dropEvent(QDropEvent* event) {
  if (AcceptAsCopy(*event)) input_.FilesDropped(DroppedLocalPaths(event->mimeData()));
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      input_.EnterPressed();
      return;
    case Qt::Key_Escape:
      event->accept();
      input_.CancelRequested();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
  // The dialog's owner decides whether it ends; the window stays until then.
  event->ignore();
  input_.CancelRequested();
}

void DialogWindow::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  input_.Painting(painter);
}

}  // namespace ui_qt
