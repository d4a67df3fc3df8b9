// The top-level widget of a dialog: it turns what the user does to the
// window as a whole (file drops, Enter, Esc, the close box) and its
// painting into calls on a DialogInput.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QMimeData;
class QPainter;

namespace ui_qt {

class DialogInput {
 public:
  // Local files dropped on the window, as path bytes in the order given.
  virtual void FilesDropped(const std::vector<std::string>& paths) = 0;
  // Enter or Return that no control took.
  virtual void EnterPressed() = 0;
  // Esc, or the close box.
  virtual void CancelRequested() = 0;
  // The window is being painted with painter.
  virtual void Painting(QPainter& painter) = 0;

 protected:
  ~DialogInput() = default;
};

class DialogWindow : public QWidget {
  Q_OBJECT

 public:
  // An owned window is a dialog of another window and is not listed in the
  // task bar. acceptsFiles makes the window a drop target for local files.
  DialogWindow(DialogInput& input, bool owned, bool acceptsFiles);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  DialogInput& input_;
};

// The local file paths a drag carries as text/uri-list, read from its raw
// bytes; empty when it carries none.
std::vector<std::string> DroppedLocalPaths(const QMimeData* data);

}  // namespace ui_qt
