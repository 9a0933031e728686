// A main window with a generated clip open, for the tests of the conversion windows.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "app/run_form.h"
#include "app/wait_form.h"
#include "clips.h"
#include "controls/paint_box.h"
#include "controls/pip_button.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "recording_shell.h"

namespace testqt {

// 64 x 48 at 10 frames per second, 2 s: frame k is the test pattern at k / 10 s.
inline std::string SmallClip() {
  return testsupport::MakeClip("app_bars64x48_10fps.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=2",
                                                          "-pix_fmt", "yuv420p", "-g", "5"});
}

class ConversionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    folder_ = QString::fromStdString(testsupport::MakeTempDir("conversion_windows"));
    form_ = std::make_unique<app::TForm1>();
    form_->State.AppDir = folder_ + QLatin1Char('/');
  }
  void TearDown() override { form_.reset(); }

  // Loads `clip` as "Load Video" does: the whole clip as the stretch, its own size as the
  // output size, its first frame on display.
  void OpenClip(const std::string& clip) {
    dialogs_.openAnswers.push_back(QString::fromStdString(clip));
    Click(form_->OPEN_BUTTON);
    ASSERT_GT(form_->State.ClipFrameCount, 0) << "the clip did not load";
    ASSERT_EQ(form_->path->text(), QString::fromStdString(clip));
    ASSERT_TRUE(form_->CAP_BUTTON->isEnabled());
  }

  // Extraction as the convert command runs it, without the progress window.
  void Extract(double ips, std::int64_t start, std::int64_t end) {
    form_->IPS->setValue(ips);
    form_->State.RangeStart = start;
    form_->State.RangeEnd = end;
    ASSERT_TRUE(form_->PlanMainSettings());
    output::ConversionEvents quiet;
    form_->RunExtraction(quiet);
  }

  app::TRUN_FORM& Run() { return *form_->RUN_FORM; }
  QString IniPath() const { return folder_ + QStringLiteral("/Setup.ini"); }

  static void Click(controls::TPipButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3)); }

  // Picks item `index` of a list as the user does (the handler runs on `activated`).
  static void Choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }

  RecordingDialogs dialogs_;
  RecordingShell shell_;
  QString folder_;
  std::unique_ptr<app::TForm1> form_;
};

}  // namespace testqt
