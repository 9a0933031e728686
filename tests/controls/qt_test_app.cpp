/*
 * Registers a gtest global environment that owns the single QApplication, sets the platform
 * variable before constructing it, and deletes it in TearDown; App() returns it.
 */
#include "qt_test_app.h"

#include <gtest/gtest.h>

#include <memory>

namespace testqt {
namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }
  QApplication& app() { return *app_; }

 private:
  // QApplication holds argc and argv by reference, so they live in the environment beside app_ for
  // as long as the application exists.
  int argc_ = 1;
  char name_[16] = "mottlecast-test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

QtEnvironment* const environment =
    static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

}  // namespace

QApplication& App() { return environment->app(); }

}  // namespace testqt
