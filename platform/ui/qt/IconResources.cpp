/*
 * Loads an icon's images from its resource folder on first request and keeps them.
 */
#include "ui/qt/IconResources.h"

#include <QDir>
#include <QFileInfo>

namespace ui_qt {

namespace {

QIcon LoadIcon(int id) {
  QIcon icon;
  const QDir folder(QStringLiteral(":/icons/%1").arg(id));
  for (const QFileInfo& image : folder.entryInfoList(QDir::Files, QDir::Name)) {
    icon.addFile(image.filePath());
  }
  return icon;
}

}  // namespace

const QIcon& IconResources::Icon(int id) {
  auto found = loaded_.find(id);
  // An icon without images is cached too. Map entries do not move, so returned references survive
  // later loads.
  if (found == loaded_.end()) found = loaded_.emplace(id, LoadIcon(id)).first;
  return found->second;
}

}  // namespace ui_qt
