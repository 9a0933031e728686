/*
 * Runs one gtest global environment. Before any test it makes a temporary root, points HOME and
 * the XDG folders at a fresh home inside it, and makes an owner-only runtime folder; only after
 * that does it start the QApplication. App and FreshHome reach that environment through a pointer
 * registered during static initialisation. Each FreshHome call makes a new numbered home with a
 * Desktop folder and points the variables at it.
 */
#include "setup_test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace testsetup {
namespace {

class SetupEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(root_->isValid());
    // The folders must be in place before the QApplication reads them.
    FreshHome();
    const QString runtime = root_->filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // Owner-only rights on the runtime folder, since Qt warns about a runtime directory that
    // others can open.
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // A platform that is already set, such as the message box test's, is kept; offscreen is only
    // the default.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    app_.reset();
    root_.reset();
  }
  QApplication& app() { return *app_; }
  QString NewHome() {
    // The counter is incremented before use, so homes are home1, home2 and so on, and no two calls
    // share one.
    const QString home = root_->filePath(QStringLiteral("home%1").arg(++homes_));
    EXPECT_TRUE(QDir().mkpath(home + QStringLiteral("/Desktop")));
    return home;
  }

 private:
  int argc_ = 1;
  // argv must be writable and must outlive the QApplication, so the name and the pointers are
  // members.
  char name_[16] = "setup-test";
  char* argv_[2] = {name_, nullptr};
  int homes_ = 0;
  std::unique_ptr<QTemporaryDir> root_;
  std::unique_ptr<QApplication> app_;
};

SetupEnvironment* const environment =
    static_cast<SetupEnvironment*>(::testing::AddGlobalTestEnvironment(new SetupEnvironment));

}  // namespace

QApplication& App() { return environment->app(); }

QString FreshHome() {
  const QString home = environment->NewHome();
  qputenv("HOME", QFile::encodeName(home));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
  return home;
}

}  // namespace testsetup
