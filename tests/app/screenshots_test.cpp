// Grabs every window built so far and writes it as a PNG into the build's screenshots folder,
// with a sheet of button strips (buttons.png) for reviewing their four states.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "app/about_form.h"
#include "app/logo_flash.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/sure_form.h"
#include "controls/look.h"
#include "controls/pip_button.h"
#include "qt_test_app.h"
#include "screenshot.h"

namespace {

const QString kFolder = QStringLiteral(MOTTLECAST_SCREENSHOT_DIR);

QImage Save(QWidget& widget, const QString& name) { return testsupport::SaveScreenshot(widget, kFolder, name); }

TEST(Screenshots, EveryWindowIsWrittenAtItsOwnSize) {
  controls::look::ApplyApplicationLook(testqt::App());
  ASSERT_TRUE(QDir().mkpath(kFolder));
  app::Windows windows = app::CreateWindows();

  windows.Form1->show();
  const QImage main = Save(*windows.Form1, QStringLiteral("main"));
  EXPECT_EQ(main.size(), QSize(805, 546));

  // The four states of some of its image buttons, one strip under the other.
  const char* strips[] = {"OPEN_BUTTON", "PLAY_BUTTON", "CAP_BUTTON", "PipButton1", "EXIT_BUTTON", "HOME_BUTTON", "RUN_BUTTON"};
  QList<QImage> pictures;
  QSize sheet(0, 0);
  for (const char* name : strips) {
    auto* button = windows.Form1->findChild<controls::TPipButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    pictures.push_back(button->Picture());
    sheet = QSize(std::max(sheet.width(), button->Picture().width()), sheet.height() + button->Picture().height() + 4);
  }
  QImage buttons(sheet, QImage::Format_RGB32);
  buttons.fill(Qt::white);
  {
    QPainter painter(&buttons);
    int y = 0;
    for (const QImage& picture : pictures) {
      painter.drawImage(0, y, picture);
      y += picture.height() + 4;
    }
  }
  ASSERT_TRUE(buttons.save(QDir(kFolder).filePath(QStringLiteral("buttons.png")), "PNG"));

  windows.logo_flash->show();
  windows.logo_flash->Image1MouseDownOrUp();  // a press during the fade-in: full opacity at once
  EXPECT_EQ(windows.logo_flash->Opacity(), 255);
  const QImage splash = Save(*windows.logo_flash, QStringLiteral("splash"));
  EXPECT_EQ(splash.size(), QSize(420, 160));

  windows.about_form->show();
  const QImage about = Save(*windows.about_form, QStringLiteral("about"));
  EXPECT_EQ(about.size(), QSize(431, 267));
}

}  // namespace

// --- The message box in each of its three button layouts.
namespace {

TEST(Screenshots, MessageBoxInEachMode) {
  controls::look::ApplyApplicationLook(testqt::App());
  ASSERT_TRUE(QDir().mkpath(kFolder));
  app::Windows windows = app::CreateWindows();
  const struct {
    app::MessageMode mode;
    const char* text;
    const char* name;
  } shots[] = {
      {app::MessageMode::OkCancel, "  Finished!\rDo you want to open the destination folder?", "message_ok_cancel"},
      {app::MessageMode::OkOnly, "       Can not be recognize the video format!", "message_ok"},
      {app::MessageMode::Overwrite, "clip_0001.png already exists.\rDo you want to replace it?", "message_overwrite"},
      // A failure notice with a long path and the system's reason.
      {app::MessageMode::OkOnly,
       "The GIF could not be written.\r/home/user/Videos/holiday/clip709.gif: Cannot replace "
       "\"/home/user/Videos/holiday/clip709.gif\": Is a directory",
       "message_failure_notice"},
  };
  for (const auto& shot : shots) {
    windows.sure_Form->Mode = shot.mode;
    windows.sure_Form->Text = QString::fromUtf8(shot.text);
    windows.sure_Form->show();
    const QImage picture = Save(*windows.sure_Form, QString::fromUtf8(shot.name));
    EXPECT_EQ(picture.size(), QSize(380, 218)) << shot.name;
    windows.sure_Form->hide();
  }
}

}  // namespace

// --- The conversion windows: the extraction's progress window, the output window with a strip
// (animated GIF page and JPEG page), and the overwrite question with a long file name.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>

#include "app/run_form.h"
#include "app/sure_form.h"
#include "app/wait_form.h"
#include "app/window_events.h"
#include "clips.h"
#include "output/output_naming.h"

namespace {

TEST(Screenshots, ConversionWindows) {
  controls::look::ApplyApplicationLook(testqt::App());
  ASSERT_TRUE(QDir().mkpath(kFolder));
  app::Windows windows = app::CreateWindows();
  app::TForm1& main = *windows.Form1;

  // The progress window part-way through an extraction.
  app::TForm_wait& wait = *main.Form_wait;
  wait.Extraction = [](output::ConversionEvents&, std::atomic<bool>&) {};
  wait.show();
  app::WindowEvents gauge(&wait, wait.ProgressBar1);
  gauge.StageStarted(output::Stage::Extracting, 325);
  gauge.Progress(output::Stage::Extracting, 130, 325);
  const QImage progress = Save(wait, QStringLiteral("extraction_progress"));
  EXPECT_EQ(progress.size(), QSize(371, 79));
  wait.hide();

  // A strip collected from a 16:9 clip with the grey effect chosen: 2 s of 25 frames per
  // second, 5 images per second. The thumbnails are grey and keep the clip's proportion.
  const std::string clip = testsupport::MakeClip(
      "screenshot_bars320x180_25fps.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=4", "-pix_fmt", "yuv420p", "-g", "25"});
  main.OpenVideoFile(QString::fromStdString(clip));
  ASSERT_EQ(main.State.ClipWidth, 320) << "the clip did not load";
  main.State.SelectedEffect = QStringLiteral("GrayScale");
  main.Label11->setText(main.State.SelectedEffect);
  main.State.RangeStart = 1'000'000;
  main.State.RangeEnd = 3'000'000;
  main.IPS->setValue(5);
  ASSERT_TRUE(main.PlanMainSettings());
  output::ConversionEvents quiet;
  main.RunExtraction(quiet);
  // The strip's pictures are grey, with black bars above and below.
  const platform::Picture& first = main.Conversion.Frames().at(static_cast<std::size_t>(main.RUN_FORM->Strip.LeadingExcluded)).Thumbnail;
  const platform::Rgb middle = first.pixel(50, 37);
  EXPECT_TRUE(middle.r == middle.g && middle.g == middle.b);
  EXPECT_EQ(first.pixel(50, 5), (platform::Rgb{0, 0, 0}));

  app::TRUN_FORM& run = *main.RUN_FORM;
  run.show();
  run.Timer2->stop();
  for (int tick = 0; tick < 3; ++tick) run.Timer2Timer();
  run.Gauge1->setValue(0);
  const QImage gif = Save(run, QStringLiteral("output_gif"));
  EXPECT_EQ(gif.size(), QSize(476, 640));
  run.ComboBox1->setCurrentIndex(2);
  emit run.ComboBox1->activated(2);
  const QImage jpeg = Save(run, QStringLiteral("output_jpeg"));
  EXPECT_EQ(jpeg.size(), QSize(476, 640));
  run.hide();

  // The overwrite question for a name longer than the box shows.
  windows.sure_Form->Mode = app::MessageMode::Overwrite;
  windows.sure_Form->Text = QString::fromStdString(
      output::OverwriteQuestion("/home/me/Videos/holiday_at_the_seaside_with_the_whole_family_2026.gif"));
  windows.sure_Form->Hint = QStringLiteral("holiday_at_the_seaside_with_the_whole_family_2026.gif");
  windows.sure_Form->show();
  const QImage question = Save(*windows.sure_Form, QStringLiteral("message_long_name"));
  EXPECT_EQ(question.size(), QSize(380, 218));
  windows.sure_Form->hide();
}

}  // namespace

// --- The main window with the sample clip loaded: first frame shown, labels filled.
namespace {

TEST(Screenshots, MainWindowWithTheSampleLoaded) {
  controls::look::ApplyApplicationLook(testqt::App());
  ASSERT_TRUE(QDir().mkpath(kFolder));
  app::Windows windows = app::CreateWindows();
  windows.Form1->show();
  windows.Form1->OpenVideoFile(QStringLiteral(MOTTLECAST_SAMPLE_CLIP));
  ASSERT_EQ(windows.Form1->State.ClipFrameCount, 150);
  const QImage main = Save(*windows.Form1, QStringLiteral("main_loaded"));
  EXPECT_EQ(main.size(), QSize(805, 546));
}

}  // namespace

// --- The stretch marked with TV Wall chosen, and the effect picker docked at the main window.
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

#include "app/effect_picker.h"
#include "controls/window_frame.h"
#include "loaded_form.h"

namespace {

TEST(Screenshots, StretchMarkedWithTvWallAndThePickerDocked) {
  controls::look::ApplyApplicationLook(testqt::App());
  ASSERT_TRUE(QDir().mkpath(kFolder));
  app::Windows windows = app::CreateWindows();
  app::TForm1& main = *windows.Form1;
  app::TForm3& picker = *windows.Form3;
  main.show();
  main.OpenVideoFile(QStringLiteral(MOTTLECAST_SAMPLE_CLIP));
  ASSERT_EQ(main.State.ClipFrameCount, 150);
  // The stretch dragged from both ends, the rows changed (which chooses TV Wall).
  // 2 s and 4 s: key frames of the sample, where the preview's seek shows the picture asked for.
  testqt::DragHandle(main.Panel1, 69);
  testqt::DragHandle(main.Panel2, -69);
  ASSERT_EQ(main.State.RangeStart, 2'000'000);
  ASSERT_EQ(main.State.RangeEnd, 4'000'000);
  main.row_info->setValue(3);
  ASSERT_TRUE(main.RadioButton2->isChecked());
  ASSERT_GT(main.State.RangeStart, 0);
  ASSERT_LT(main.State.RangeEnd, main.State.ClipDuration);

  // An effect chosen through the picker draws the preview; then the picker is opened again.
  main.PipButton1Click();
  while (picker.Sliding()) picker.SlideStep();
  picker.PipButton1Click(picker.EffectButtons.at(3));
  while (picker.Sliding()) picker.SlideStep();
  ASSERT_EQ(main.Label11->text(), QStringLiteral("Emboss"));
  const QImage shot = Save(main, QStringLiteral("main_stretch_tv_wall"));
  EXPECT_EQ(shot.size(), QSize(805, 546));

  main.PipButton1Click();
  while (picker.Sliding()) picker.SlideStep();
  ASSERT_TRUE(main.State.PickerDocked);
  const QPoint offset = picker.pos() - main.pos();
  QImage docked(offset.x() + picker.width(), std::max(main.height(), offset.y() + picker.height()), QImage::Format_RGB32);
  docked.fill(Qt::white);
  {
    QPainter painter(&docked);
    painter.setClipRegion(controls::RoundedOutline(main.rect()));
    painter.drawImage(0, 0, main.grab().toImage());
    painter.setClipRegion(controls::RoundedOutline(QRect(offset, picker.size())));
    painter.drawImage(offset, picker.grab().toImage());
  }
  const QString file = QDir(kFolder).filePath(QStringLiteral("effect_picker_docked.png"));
  ASSERT_TRUE(docked.save(file, "PNG"));
  EXPECT_EQ(offset, QPoint(805 - 1, 0));
}

}  // namespace

// --- The Edit window with a square crop and a caption, and the main window's preview showing both.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/edit_form.h"

namespace {

TEST(Screenshots, EditWindowAndThePreviewWithCropAndCaption) {
  controls::look::ApplyApplicationLook(testqt::App());
  ASSERT_TRUE(QDir().mkpath(kFolder));
  QTemporaryDir settings;  // the OK writes Setup.ini here, not beside the tests
  app::Windows windows = app::CreateWindows();
  app::TForm1& main = *windows.Form1;
  main.State.AppDir = settings.path() + QLatin1Char('/');
  main.show();
  main.OpenVideoFile(QStringLiteral(MOTTLECAST_SAMPLE_CLIP));
  ASSERT_EQ(main.State.ClipFrameCount, 150);
  app::TEditForm& edit = *main.EditForm;
  edit.ShowChoices();
  edit.ProportionList->setCurrentIndex(1);  // 1:1
  edit.CaptionText->setPlainText(QStringLiteral("Mottlecast"));
  edit.show();
  const QImage dialog = Save(edit, QStringLiteral("edit"));
  EXPECT_FALSE(dialog.isNull());
  const QImage plain = Save(main, QStringLiteral("main_before_edit"));
  edit.OkButton->click();
  ASSERT_TRUE(edit.Choices().Crop.has_value());
  const QImage edited = Save(main, QStringLiteral("main_edited"));
  EXPECT_NE(edited, plain);
}

}  // namespace
