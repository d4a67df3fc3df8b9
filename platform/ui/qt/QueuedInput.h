// The user's input that has reached the program but not a window yet, seen
// as the Win32 queue of keyboard and mouse messages that PeekMessageW
// looks at.
//
// Making one lets Qt take in what has come (paint and other events are
// handled as usual) and holds back, in their order, the keyboard and mouse
// events for the back end's windows. Drags onto those windows are refused
// meanwhile: a drop cannot wait. When it goes, whatever was held and not
// taken is given back to Qt, to be delivered as usual once the event loop
// runs again.
//
// What is taken in: everything, for a while (Intake::Everything), or one
// pass over what waits but the user's input, the timers and the sockets
// (Intake::Repaints): the window system's requests to repaint a window and
// the repaints that widgets have asked for. Input from the window system
// then stays in its queue.
#pragma once

#include "win32/UserWindows.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QEvent;

namespace ui_qt {

class QueuedInput final : private QObject {
 public:
  // The window of ours an event is for (Qt delivers it to receiver); null
  // when it is for none of them.
  using Addressee = std::function<HWND(QObject& receiver, const QEvent& event)>;

  enum class Intake { Everything, Repaints };

  explicit QueuedInput(const Addressee& addressee, Intake intake = Intake::Everything);
  ~QueuedInput() override;
  QueuedInput(const QueuedInput&) = delete;
  QueuedInput& operator=(const QueuedInput&) = delete;

  // PeekMessageW on what is held: the oldest message for window (null: any)
  // within first..last (0, 0: any); taken out when remove is set.
  bool Peek(MSG* message, HWND window, UINT first, UINT last, bool remove);

 private:
  // Sees every event of the application while Qt takes in what has come.
  bool eventFilter(QObject* receiver, QEvent* event) override;

  struct Held {
    MSG message;
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };

  const Addressee& addressee_;
  std::vector<Held> held_;
};

}  // namespace ui_qt
