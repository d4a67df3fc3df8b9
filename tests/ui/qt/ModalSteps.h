// Driving a modal dialog on Qt from a test: the steps run from inside its
// loop, as a user's actions would, and a watchdog ends every loop if a
// test leaves one running.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace ui_qt_test {

// Runs steps as soon as the next event loop (the dialog's) is running.
inline void WhenRunning(std::function<void()> steps) { QTimer::singleShot(0, std::move(steps)); }

// Runs steps once a modal widget other than below is the active one (a
// message box that a handler of below opened), from inside that widget's
// loop. It looks on a timer, which a handler's repaints between files do
// not run.
inline void WhenModalOver(QWidget* below, std::function<void(QWidget& modal)> steps) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, below, steps = std::move(steps)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == below) return;
    timer->stop();
    timer->deleteLater();
    steps(*modal);
  });
  timer->start();
}

// Waits until the desktop has made window the active one, so that the
// keyboard focus is on its controls.
inline void WaitUntilActive(QWidget* window) {
  EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "the window did not become active";
}

class ModalWatchdog {
 public:
  ModalWatchdog() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      ADD_FAILURE() << "a modal loop was still running; ending every loop";
      QCoreApplication::exit(-1);
    });
    timer_.start(kLimitMilliseconds);
  }

 private:
  static constexpr int kLimitMilliseconds = 20000;
  QTimer timer_;
};

}  // namespace ui_qt_test
