// Qt's messages while the application object is made.
//
// When no window system can be reached (no display, or one that cannot be
// opened), Qt prints a few lines and ends the process with abort. For as
// long as it lives, this object holds Qt's messages back; on Qt's fatal
// message it calls onNoWindowSystem instead, which ends the process in its
// own words. When it goes, the messages it held are passed on as they came.
#pragma once

#include "ui/WindowBackend.h"

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace ui_qt {

class StartUpMessages {
 public:
  explicit StartUpMessages(ui_port::NoWindowSystemHandler onNoWindowSystem);
  ~StartUpMessages();
  StartUpMessages(const StartUpMessages&) = delete;
  StartUpMessages& operator=(const StartUpMessages&) = delete;

 private:
  struct Message {
    QtMsgType type;
    std::string category;
    QString text;
  };

  static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text);
  void PassOn(const Message& message) const;

  ui_port::NoWindowSystemHandler onNoWindowSystem_;
  QtMessageHandler previous_;
  std::vector<Message> held_;
};

}  // namespace ui_qt
