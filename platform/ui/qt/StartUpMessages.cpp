#include "ui/qt/StartUpMessages.h"

namespace ui_qt {

namespace {

// The one that holds messages now; Qt's handler is a plain function.
StartUpMessages* holding = nullptr;

}  // namespace

StartUpMessages::StartUpMessages(ui_port::NoWindowSystemHandler onNoWindowSystem)
    : onNoWindowSystem_(onNoWindowSystem), previous_(nullptr) {
  holding = this;
  previous_ = qInstallMessageHandler(&StartUpMessages::Hold);
}

StartUpMessages::~StartUpMessages() {
  qInstallMessageHandler(previous_);
  holding = nullptr;
  for (const Message& message : held_) PassOn(message);
}

void StartUpMessages::PassOn(const Message& message) const {
  const QMessageLogContext context(nullptr, 0, nullptr, message.category.empty() ? nullptr : message.category.c_str());
  previous_(message.type, context, message.text);
}

void StartUpMessages::Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  StartUpMessages& self = *holding;
  const Message message{type, context.category != nullptr ? context.category : "", text};
  if (type != QtFatalMsg) {
    self.held_.push_back(message);
    return;
  }
  if (self.onNoWindowSystem_ != nullptr) self.onNoWindowSystem_();
  // The handler came back: Qt's own words, and its abort.
  for (const Message& earlier : self.held_) self.PassOn(earlier);
  self.held_.clear();
  self.PassOn(message);
}

}  // namespace ui_qt
