// Icon resources of the executable: icon resource N is every image in the
// Qt resource folder ":/icons/N" (qt_add_resources with PREFIX /icons/N),
// one image a size.
#pragma once

#include <QIcon>

#include <map>

namespace ui_qt {

class IconResources {
 public:
  // Null when the executable holds no images for id.
  const QIcon& Icon(int id);

 private:
  std::map<int, QIcon> loaded_;
};

}  // namespace ui_qt
