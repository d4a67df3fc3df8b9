/*
 * Drives a dialog through one timer callback: grab, synthetic drop, grab, click, close. The
 * environment is read once, up front, and captured by value. The events are sent synchronously, so
 * each step has finished before the next grab. busyFolder links the two entry points: it is set
 * just while the hook's own click runs, and repaints reported at other times are ignored.
 */
#include "ui/qt/ScreenshotHook.h"

#include "ui/qt/DialogWindow.h"
#include "ui/qt/UriList.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

namespace ui_qt {

namespace {

constexpr int kSettleMilliseconds = 500;

// Where repaints are grabbed while the hook's click is handled; empty
// otherwise.
QString busyFolder;

QByteArray UriListOf(const QByteArray& pathLines) {
  QByteArray uriList;
  for (const QByteArray& path : pathLines.split('\n')) {
    // A trailing newline leaves an empty last piece: "/a\n" splits into "/a" and "", and only the
    // first becomes a URI.
    if (path.isEmpty()) continue;
    const std::string uri = FileUriFromPath(std::string_view(path.constData(), path.size()));
    uriList.append(uri.data(), static_cast<qsizetype>(uri.size()));
    uriList.append("\r\n");
  }
  return uriList;
}

void DropFiles(DialogWindow& window, const QByteArray& pathLines) {
  // Can live on the stack because sendEvent returns after the window's handlers have run; a posted
  // event would outlive it.
  QMimeData data;
  data.setData(QStringLiteral("text/uri-list"), UriListOf(pathLines));
  const QPoint centre = window.rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
}

void Grab(QWidget& window, const QString& folder, const QString& name) {
  window.grab().save(QDir(folder).filePath(name), "PNG");
}

void ClickFirstButton(DialogWindow& window, const QString& folder) {
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (!button->isEnabled()) continue;
    busyFolder = folder;
    button->click();
    // Cleared as soon as click() returns, so repaints while the window closes do not overwrite the
    // busy picture.
    busyFolder.clear();
    return;
  }
}

}  // namespace

void ScheduleScreenshots(DialogWindow& window) {
  const QString folder = qEnvironmentVariable("VORLANE_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  const QByteArray dropped = qgetenv("VORLANE_SCREENSHOT_DROP");
  const bool trim = qEnvironmentVariableIsSet("VORLANE_SCREENSHOT_TRIM");
  // The window is also the timer's context object: Qt drops the callback if the dialog is
  // destroyed first, so the captured reference is not used after that.
  QTimer::singleShot(kSettleMilliseconds, &window, [&window, folder, dropped, trim] {
    Grab(window, folder, QStringLiteral("vorlane-start.png"));
    if (!dropped.isEmpty()) {
      DropFiles(window, dropped);
      Grab(window, folder, QStringLiteral("vorlane-drop.png"));
    }
    if (trim) ClickFirstButton(window, folder);
    window.close();
  });
}

void GrabRepaintWhileBusy(QWidget& window) {
  if (!busyFolder.isEmpty()) Grab(window, busyFolder, QStringLiteral("vorlane-busy.png"));
}

}  // namespace ui_qt
