// The setup wizard shown in a fresh home, with a scripted platform, for tests that drive it.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "setup/build_settings.h"
#include "setup/setup_form.h"
#include "setup_test_env.h"

namespace testsetup {

class WizardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    home_ = FreshHome();
    form_ = std::make_unique<setup::TForm1>();
    form_->show();
  }

  // The folder the wizard offers a user without administrator rights.
  QString UserDefault() const {
    return home_ + QStringLiteral("/.local/share/") + QString::fromUtf8(setup::build::kProductName);
  }

  ScriptedPlatform platform_;
  QString home_;
  std::unique_ptr<setup::TForm1> form_;
};

}  // namespace testsetup
