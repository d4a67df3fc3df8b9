#include "ui/qt/ScreenshotHook.h"

#include "ui/qt/DialogWindow.h"
#include "ui/qt/UriList.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>

namespace ui_qt {

namespace {

constexpr int kSettleMilliseconds = 500;

QByteArray UriListOf(const QByteArray& pathLines) {
  QByteArray uriList;
  for (const QByteArray& path : pathLines.split('\n')) {
    if (path.isEmpty()) continue;
    const std::string uri = FileUriFromPath(std::string_view(path.constData(), path.size()));
    uriList.append(uri.data(), static_cast<qsizetype>(uri.size()));
    uriList.append("\r\n");
  }
  return uriList;
}

void DropFiles(DialogWindow& window, const QByteArray& pathLines) {
  QMimeData data;
  data.setData(QStringLiteral("text/uri-list"), UriListOf(pathLines));
  const QPoint centre = window.rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
}

void Grab(DialogWindow& window, const QString& folder, const QString& name) {
  window.grab().save(QDir(folder).filePath(name), "PNG");
}

}  // namespace

void ScheduleScreenshots(DialogWindow& window) {
  const QString folder = qEnvironmentVariable("VORLANE_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  const QByteArray dropped = qgetenv("VORLANE_SCREENSHOT_DROP");
  QTimer::singleShot(kSettleMilliseconds, &window, [&window, folder, dropped] {
    Grab(window, folder, QStringLiteral("vorlane-start.png"));
    if (!dropped.isEmpty()) {
      DropFiles(window, dropped);
      Grab(window, folder, QStringLiteral("vorlane-drop.png"));
    }
    window.close();
  });
}

}  // namespace ui_qt
