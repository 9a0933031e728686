// Driving the real modal windows in a test: run something once a named modal window is up, and
// a watchdog that fails the test and closes every modal window when nothing closes them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "watchdog.h"

namespace testqt {

// Polls every 5 ms until a visible modal window whose objectName is `name` is the active modal
// window, then runs `action` with it, once.
inline void RunWhenModalUp(const QString& name, std::function<void(QWidget*)> action) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, name, action = std::move(action)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->objectName() != name) return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

// Closes every modal window left after `seconds` and fails the test; the event loop must run
// (the windows under test are modal, so it does).
class ModalWatchdog {
 public:
  explicit ModalWatchdog(int limit = 30) : timer_(std::make_unique<QTimer>()) {
    const int seconds = limit * Slowdown();
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [seconds] {
      ADD_FAILURE() << "a modal window was still up after " << seconds << " s; closing every modal window";
      for (int tries = 0; tries < 20; ++tries) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->QDialog::done(QDialog::Rejected);
        } else {
          modal->close();
        }
      }
    });
    timer_->start(seconds * 1000);
  }

 private:
  std::unique_ptr<QTimer> timer_;
};

}  // namespace testqt
