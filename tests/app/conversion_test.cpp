// The convert command with its progress window, and frame capture, as a user drives them.
#include <Magick++.h>

#include <QCheckBox>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "conversion_fixture.h"
#include "modal_helpers.h"
#include "effects/effect_filters.h"
#include "gif_reader.h"
#include "output/choices.h"
#include "output/picture_ops.h"
#include "platform/qt/qt_picture.h"
#include "shown_clips.h"

namespace {

using testqt::ConversionFixture;

class ConvertTest : public ConversionFixture {};

// Convert is offered once a clip is loaded: before that, and after a load that failed, the
// button is disabled and a click does nothing (no box at all).
TEST_F(ConvertTest, ConvertIsOfferedOnlyWithAClipLoaded) {
  EXPECT_FALSE(form_->RUN_BUTTON->isEnabled());
  Click(form_->RUN_BUTTON);
  EXPECT_TRUE(dialogs_.notices.empty());
  EXPECT_TRUE(dialogs_.sure.empty());
  EXPECT_TRUE(dialogs_.modals.empty());

  OpenClip(testqt::SmallClip());
  EXPECT_TRUE(form_->RUN_BUTTON->isEnabled());

  // A file that is no video: the load fails and the earlier clip is gone with it.
  const QString notVideo = folder_ + QStringLiteral("/notes.mp4");
  QFile file(notVideo);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a video");
  file.close();
  dialogs_.openAnswers.push_back(notVideo);
  Click(form_->OPEN_BUTTON);
  ASSERT_EQ(form_->State.ClipFrameCount, 0);
  EXPECT_FALSE(form_->RUN_BUTTON->isEnabled());
  dialogs_.sure.clear();
  Click(form_->RUN_BUTTON);
  EXPECT_TRUE(dialogs_.notices.empty());
  EXPECT_TRUE(dialogs_.sure.empty());
  EXPECT_TRUE(dialogs_.modals.empty());

  // A file with sound alone is refused at the load: Convert stays off.
  dialogs_.openAnswers.push_back(QString::fromStdString(
      testsupport::MakeClip("tone2s.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac"})));
  Click(form_->OPEN_BUTTON);
  EXPECT_EQ(form_->State.ClipFrameCount, 0);
  EXPECT_FALSE(form_->RUN_BUTTON->isEnabled());
  dialogs_.notices.clear();
  Click(form_->RUN_BUTTON);
  EXPECT_TRUE(dialogs_.notices.empty());
  EXPECT_TRUE(dialogs_.modals.empty());
}

// A choice the plan refuses is shown in the program's words before anything is decoded, and
// the preview stays where it was.
TEST_F(ConvertTest, ARefusedChoiceIsShownAndNothingIsExtracted) {
  OpenClip(testqt::SmallClip());
  struct Row {
    const char* what;
    std::function<void()> set;
    output::PlanError error;
  };
  const Row rows[] = {
      {"no width", [this] { form_->pic_width->setValue(0); }, output::PlanError::SizeOutOfRange},
      {"an empty stretch", [this] { form_->State.RangeEnd = form_->State.RangeStart; }, output::PlanError::StartNotBeforeEnd},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dialogs_.notices.clear();
    dialogs_.modals.clear();
    row.set();
    const platform::Microseconds shown = form_->Player.FAVProbe->FrameTime();
    Click(form_->RUN_BUTTON);
    EXPECT_EQ(dialogs_.notices, std::vector<QString>{QString::fromStdString(output::PlanErrorText(row.error))});
    EXPECT_TRUE(dialogs_.modals.empty());
    EXPECT_TRUE(form_->Conversion.Frames().empty());
    EXPECT_EQ(form_->Player.FAVProbe->FrameTime(), shown);
    OpenClip(testqt::SmallClip());  // the window's own values again
  }
}

// The progress window runs the extraction, closes itself with OK, and the output window opens
// at (main left + 160, main top - 50) with the strip ready.
TEST_F(ConvertTest, ExtractionThenTheOutputWindow) {
  testqt::ModalWatchdog watchdog;
  OpenClip(testqt::SmallClip());
  form_->IPS->setValue(5);
  form_->State.RangeEnd = 1'000'000;
  form_->move(300, 200);
  int waitResult = -2;
  QPoint placed;
  output::StripCounters strip;
  QString label;
  dialogs_.onModal = [&](QDialog* dialog) {
    if (dialog == form_->Form_wait) {
      waitResult = dialog->exec();
      return waitResult;
    }
    placed = dialog->pos();
    strip = form_->RUN_FORM->Strip;
    label = form_->RUN_FORM->Label17->text();
    return static_cast<int>(QDialog::Rejected);
  };
  Click(form_->RUN_BUTTON);
  ASSERT_EQ(dialogs_.modals.size(), 2u);
  EXPECT_EQ(dialogs_.modals[0], form_->Form_wait);
  EXPECT_EQ(dialogs_.modals[1], form_->RUN_FORM);
  EXPECT_EQ(waitResult, QDialog::Accepted);
  EXPECT_EQ(placed, QPoint(460, 150));
  EXPECT_EQ(form_->Conversion.Frames().size(), 10u);
  EXPECT_EQ(strip.LeadingExcluded, 0);
  EXPECT_EQ(strip.LastIncluded, 5);
  EXPECT_EQ(label, QStringLiteral("Total 6 frames."));
  EXPECT_EQ(form_->State.RangeFrameCount, 10);
  EXPECT_EQ(form_->Form_wait->ProgressBar1->maximum(), 10 + 150);
  // A second convert runs a new extraction over the same stretch.
  Click(form_->RUN_BUTTON);
  EXPECT_EQ(dialogs_.modals.size(), 4u);
  EXPECT_EQ(form_->Conversion.Frames().size(), 10u);
}

// "Total about" on the main window counts the pictures the output window then lists as
// included ("Total N frames."): a stretch to the clip's end has no picture at its end, and a
// 29.97 clip counts its pictures at that rate.
TEST_F(ConvertTest, TheMainWindowsTotalIsTheOutputWindowsCount) {
  const std::string ntsc = testsupport::MakeClip(
      "app_ntsc96x64_2s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=30000/1001:duration=2", "-pix_fmt",
                               "yuv420p", "-g", "10"});
  struct Case {
    const char* what;
    bool ntsc;
    double ips;
    std::int64_t start, end;  // end -1: the clip's end
  };
  const Case cases[] = {
      {"a second at 5 per second, its end on a picture", false, 5, 0, 1'000'000},
      {"the whole clip at 5 per second", false, 5, 0, -1},
      {"the whole clip at 1 per second", false, 1, 0, -1},
      {"the whole clip at its own rate", false, 10, 0, -1},
      {"more per second than the clip has", false, 30, 350'000, 1'450'000},
      {"a start between pictures", false, 3, 250'000, -1},
      {"29.97: the whole clip at its own rate", true, 30000.0 / 1001, 0, -1},
      {"29.97: the whole clip at 5 per second", true, 5, 0, -1},
      {"29.97: a stretch inside at 7 per second", true, 7, 300'000, 1'700'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_ = std::make_unique<app::TForm1>();
    form_->State.AppDir = folder_ + QLatin1Char('/');
    OpenClip(c.ntsc ? ntsc : testqt::SmallClip());
    const std::int64_t end = c.end < 0 ? form_->State.ClipDuration : c.end;
    Extract(c.ips, c.start, end);
    form_->TotalAbout();
    const QString total = form_->total_info->text();
    ASSERT_TRUE(total.startsWith(QStringLiteral("Total about:")) && total.endsWith(QStringLiteral(" frames."))) << total.toStdString();
    const std::int64_t about = total.mid(12, total.size() - 12 - 8).toLongLong();
    EXPECT_GT(form_->RUN_FORM->Strip.IncludedCount, 0);
    EXPECT_EQ(about, form_->RUN_FORM->Strip.IncludedCount) << total.toStdString();
  }
}

// A video file dropped on the main window is loaded; a drop of anything else is not taken.
TEST_F(ConvertTest, AVideoDroppedOnTheMainWindowIsLoaded) {
  const QString clip = QString::fromStdString(testqt::SmallClip());
  const QString other = QString::fromStdString(testsupport::MakeTempDir("drop")) + QStringLiteral("/other.mp4");
  struct Case {
    const char* what;
    QList<QUrl> urls;
    const char* text;  // plain text instead of addresses, when not null
    bool taken;
  };
  const Case cases[] = {
      {"text", {}, "/tmp/clip.mp4", false},
      {"an address on the web", {QUrl(QStringLiteral("https://example.com/clip.mp4"))}, nullptr, false},
      {"a folder", {QUrl::fromLocalFile(QDir::tempPath())}, nullptr, false},
      {"two files", {QUrl::fromLocalFile(clip), QUrl::fromLocalFile(other)}, nullptr, false},
      {"one video file", {QUrl::fromLocalFile(clip)}, nullptr, true},
  };
  form_->show();
  const QString before = form_->path->text();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QMimeData data;
    if (c.text) data.setText(QLatin1String(c.text));
    else data.setUrls(c.urls);
    const QPoint at(400, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.taken);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    QApplication::processEvents();
    EXPECT_EQ(form_->State.ClipFrameCount > 0, c.taken);
    EXPECT_EQ(form_->path->text(), c.taken ? clip : before);
  }
  EXPECT_TRUE(dialogs_.sure.empty());
  EXPECT_TRUE(form_->RUN_BUTTON->isEnabled());
}

// Cancel, the close box and Esc during the extraction all cancel it; the window stays until the
// loop has ended, and the output window does not open.
TEST_F(ConvertTest, CancellingTheExtractionInAnyWayKeepsTheOutputWindowShut) {
  enum class Way { CancelButton, CloseBox, Esc };
  OpenClip(testqt::SmallClip());
  for (Way way : {Way::CancelButton, Way::CloseBox, Way::Esc}) {
    SCOPED_TRACE(static_cast<int>(way));
    testqt::ModalWatchdog watchdog;
    dialogs_.modals.clear();
    int steps = 0;
    bool visibleAfterRequest = false;
    form_->Form_wait->Extraction = [&](output::ConversionEvents& events, std::atomic<bool>& cancel) {
      events.StageStarted(output::Stage::Extracting, 100);
      for (steps = 0; steps < 100 && !cancel; ++steps) {
        events.Progress(output::Stage::Extracting, steps, 100);
        if (steps == 3) {
          switch (way) {
            case Way::CancelButton: QTest::mouseClick(form_->Form_wait->Button1, Qt::LeftButton); break;
            case Way::CloseBox: form_->Form_wait->close(); break;
            case Way::Esc: QTest::keyClick(form_->Form_wait, Qt::Key_Escape); break;
          }
          visibleAfterRequest = form_->Form_wait->isVisible();
        }
        events.LetEventsRun();
      }
    };
    int result = -2;
    dialogs_.onModal = [&](QDialog* dialog) {
      if (dialog == form_->Form_wait) return result = dialog->exec();
      ADD_FAILURE() << "the output window was opened";
      return static_cast<int>(QDialog::Rejected);
    };
    Click(form_->RUN_BUTTON);
    EXPECT_EQ(steps, 4);
    EXPECT_TRUE(visibleAfterRequest);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dialogs_.modals.size(), 1u);
    EXPECT_FALSE(form_->Form_wait->isVisible());
  }
}

// The output window opens only on an explicit OK: any other result of the progress window
// (Rejected, or -1 from a nested exec) leaves it shut.
TEST_F(ConvertTest, OnlyAnOkResultOpensTheOutputWindow) {
  OpenClip(testqt::SmallClip());
  for (int result : {-1, 0, 2, 1}) {
    dialogs_.modals.clear();
    dialogs_.onModal = [&](QDialog* dialog) { return dialog == form_->Form_wait ? result : 0; };
    Click(form_->RUN_BUTTON);
    EXPECT_EQ(dialogs_.modals.size(), result == QDialog::Accepted ? 2u : 1u) << result;
  }
}

// After a cancelled extraction and after the output window closes, the preview shows the
// stretch's first frame again (as Stop does), not the frame where decoding left off.
TEST_F(ConvertTest, PreviewIsShownAtTheStretchStartAfterwards) {
  testqt::ModalWatchdog watchdog;
  OpenClip(testqt::SmallClip());
  form_->IPS->setValue(5);
  form_->State.RangeStart = 500'000;
  form_->State.RangeEnd = 1'000'000;
  Click(form_->STOP_BUTTON);
  form_->STOP_BUTTONClick();
  const platform::Microseconds atStart = form_->Player.FAVProbe->FrameTime();
  ASSERT_GT(atStart, 0);
  for (const bool cancelled : {true, false}) {
    SCOPED_TRACE(cancelled);
    // The real extraction, with Cancel pressed part-way when `cancelled`.
    struct CancelPartWay : output::ConversionEvents {
      output::ConversionEvents* inner = nullptr;
      app::TForm_wait* wait = nullptr;
      bool cancel = false;
      void StageStarted(output::Stage stage, std::int64_t total) override { inner->StageStarted(stage, total); }
      void Progress(output::Stage stage, std::int64_t done, std::int64_t total) override {
        inner->Progress(stage, done, total);
        if (cancel && done >= 4) wait->Button1Click();
      }
      void LetEventsRun() override { inner->LetEventsRun(); }
    };
    form_->Form_wait->Extraction = [&](output::ConversionEvents& events, std::atomic<bool>&) {
      CancelPartWay wrapped;
      wrapped.inner = &events;
      wrapped.wait = form_->Form_wait;
      wrapped.cancel = cancelled;
      form_->RunExtraction(wrapped);
    };
    dialogs_.onModal = [&](QDialog* dialog) {
      return dialog == form_->Form_wait ? dialog->exec() : static_cast<int>(QDialog::Rejected);
    };
    Click(form_->RUN_BUTTON);
    EXPECT_EQ(dialogs_.modals.back(), cancelled ? static_cast<QDialog*>(form_->Form_wait) : form_->RUN_FORM);
    EXPECT_EQ(form_->Player.FAVProbe->FrameTime(), atStart);
    EXPECT_EQ(form_->State.PreviewFrame, 5);
  }
}

// Wherever the stretch starts, the picture the preview shows there is the one the output starts
// with: after typing the start, after Stop, and after Convert (2 s at 25 frames per second is
// picture 50, not 51; the clip's start is picture 0, not 1).
TEST_F(ConvertTest, ThePreviewAtTheStretchStartIsTheOutputsFirstPicture) {
  const std::string clip = testsupport::MakeClip(
      "app_bars64x48_25fps.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=4", "-pix_fmt", "yuv420p", "-g", "25"});
  struct Row {
    const char* what;
    std::function<void()> setStart;
    platform::Microseconds expected;  // the time of the picture both show
  };
  const Row rows[] = {
      {"typed 00:00:02", [this] { QTest::keyClicks(form_->SS_EDIT, QStringLiteral("02")); }, 2'000'000},
      {"typed 00:00:01", [this] { QTest::keyClicks(form_->SS_EDIT, QStringLiteral("01")); }, 1'000'000},
      {"the clip's start, then Stop", [this] { form_->STOP_BUTTONClick(); }, 0},
      {"between two pictures, then Stop",
       [this] {
         form_->State.RangeStart = 1'310'000;
         form_->STOP_BUTTONClick();
       },
       1'320'000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    OpenClip(clip);
    form_->SS_EDIT->clear();
    row.setStart();
    EXPECT_EQ(form_->Player.FAVProbe->FrameTime(), row.expected);
    const platform::Microseconds start = form_->State.RangeStart;
    // The output's first picture.
    Extract(25, start, start + 1'000'000);
    const output::StripCounters counters = form_->RUN_FORM->Strip;
    ASSERT_GT(counters.IncludedCount, 0);
    EXPECT_EQ(form_->Conversion.Frames()[static_cast<std::size_t>(counters.LeadingExcluded)].Time, row.expected);
    // Convert shows the stretch's start again: the same picture.
    form_->ShowStretchStart();
    EXPECT_EQ(form_->Player.FAVProbe->FrameTime(), row.expected);
  }
}

// Eight flat bars 40 pixels wide (white, yellow, cyan, green, magenta, red, blue, black), kept
// exactly in RGB, so each bar's middle is one colour in the preview and in every output.
std::string FlatBarsClip() {
  return testsupport::MakeClip("app_bars320x240_rgb.mkv", {"-f", "lavfi", "-i", "pal100bars=size=320x240:rate=10:duration=1",
                                                          "-c:v", "ffv1", "-pix_fmt", "bgr0"});
}

// Where the middle of bar k of the 320 x 240 clip shows: in the clip (and its output at the
// clip's size), and in the display, where it is fitted.
QPoint BarInClip(int k) { return {40 * k + 20, 120}; }
QPoint BarOnDisplay(const QLabel& display, int k) {
  const effects::TRect fitted =
      effects::FitPictureRect({0, 0, 320, 240}, {0, 0, display.width(), display.height()});
  const QPoint at = BarInClip(k);
  return {fitted.Left + at.x() * fitted.Width() / 320, fitted.Top + at.y() * fitted.Height() / 240};
}

// What the preview shows with an effect is what the output writes with it, for all twelve
// effects: the middle of every bar has one colour in the display and in the written picture
// (24-bit BMP, exact). Noise is random, pixel by pixel: there the bars' mean and spread agree.
// The animated GIF of the grey effect agrees too (the red bar is 48 in both, not 84 on screen).
TEST_F(ConvertTest, ThePreviewShowsEachEffectAsTheOutputWritesIt) {
  OpenClip(FlatBarsClip());
  for (std::size_t tag = 0; tag < output::kEffectChoices.size(); ++tag) {
    const std::string_view effect = output::kEffectChoices[tag].value;
    const QString name = QString::fromUtf8(effect.data(), static_cast<qsizetype>(effect.size()));
    SCOPED_TRACE(name.toStdString());
    form_->State.SelectedEffect = name;
    form_->STOP_BUTTONClick();  // the stretch's first picture, with the effect
    const QImage shown = form_->display->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());

    Extract(1, 0, 1'000'000);
    Run().show();
    Choose(Run().ComboBox1, output::IndexOf(output::kFormatChoices, output::OutputFormat::Bmp));
    Run().bmp_24->setChecked(true);
    const QString out = folder_ + QStringLiteral("/effect%1").arg(tag);
    Run().RadioButton2->setChecked(true);
    Run().Edit1->setText(out);
    Click(Run().PipButton1);
    const QStringList files = QDir(out).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    const QImage written(QDir(out).filePath(files.front()));
    ASSERT_EQ(written.size(), QSize(320, 240));
    Run().hide();

    for (int k = 0; k < 8; ++k) {
      SCOPED_TRACE(k);
      if (effect == "Noise") {
        // The mean over the bar's middle, and both vary: the same noise, not the same draws.
        double shownSum = 0;
        double writtenSum = 0;
        int shownVaried = 0;
        int writtenVaried = 0;
        const QColor shownMiddle = shown.pixelColor(BarOnDisplay(*form_->display, k));
        const QColor writtenMiddle = written.pixelColor(BarInClip(k));
        for (int dy = -20; dy <= 20; dy += 2) {
          for (int dx = -10; dx <= 10; dx += 2) {
            const QColor s = shown.pixelColor(BarOnDisplay(*form_->display, k) + QPoint(dx, dy));
            const QColor w = written.pixelColor(BarInClip(k) + QPoint(dx, dy));
            shownSum += s.green();
            writtenSum += w.green();
            shownVaried += s != shownMiddle;
            writtenVaried += w != writtenMiddle;
          }
        }
        EXPECT_NEAR(shownSum / 231, writtenSum / 231, 8.0);
        // Where the noise can move the colour at all (a bar of 255 or 0 in every channel
        // is held at its end half the time): most samples differ from the middle.
        EXPECT_GT(shownVaried, 60);
        EXPECT_GT(writtenVaried, 60);
      } else {
        EXPECT_EQ(shown.pixelColor(BarOnDisplay(*form_->display, k)).rgb(), written.pixelColor(BarInClip(k)).rgb());
      }
    }
  }

  // The animated GIF with the grey effect: the red bar is (21 R + 71 G + 8 B) div 100 in both.
  form_->State.SelectedEffect = QStringLiteral("GrayScale");
  form_->STOP_BUTTONClick();
  const QImage shown = form_->display->pixmap().toImage();
  Extract(1, 0, 1'000'000);
  Run().show();
  Choose(Run().ComboBox1, output::IndexOf(output::kFormatChoices, output::OutputFormat::AnimatedGif));
  const QString out = folder_ + QStringLiteral("/gif");
  Run().RadioButton2->setChecked(true);
  Run().Edit1->setText(out);
  Click(Run().PipButton1);
  const testsupport::DecodedGif gif =
      testsupport::DecodeGifFile(QDir(out).filePath(QStringLiteral("app_bars320x240_rgb.gif")).toStdString());
  ASSERT_TRUE(gif.ok) << gif.error;
  const std::vector<platform::Picture> pictures = testsupport::CompositeFrames(gif);
  ASSERT_FALSE(pictures.empty());
  const platform::Rgb red = pictures.front().pixel(BarInClip(5).x(), BarInClip(5).y());
  const QColor onDisplay = shown.pixelColor(BarOnDisplay(*form_->display, 5));
  EXPECT_EQ(red, (platform::Rgb{53, 53, 53}));
  EXPECT_EQ(QColor(red.r, red.g, red.b).rgb(), onDisplay.rgb());
}

// The preview follows the output size and the resize filter at once, not only at the next
// picture: it shows the frame as that size and filter make it, with the effect.
TEST_F(ConvertTest, ThePreviewFollowsTheOutputSizeAndFilter) {
  OpenClip(FlatBarsClip());
  form_->State.SelectedEffect = QStringLiteral("Emboss");
  form_->STOP_BUTTONClick();
  platform::Picture frame;
  ASSERT_TRUE(form_->Player.Source()->CopyFrameTo(frame));
  auto expected = [&](int width, int height, output::ResizeFilter filter) {
    const platform::Picture made = output::PrepareFrame(frame, {width, height, filter, "Emboss"});
    platform::Picture fitted = made;
    platform::Picture canvas(form_->display->width(), form_->display->height(), 32);
    effects::DrawFrameWithEffect(canvas, fitted, "None");
    return platform::AsQImage(canvas).copy().convertToFormat(QImage::Format_RGB32);  // the canvas ends here
  };
  auto shown = [&] {
    QCoreApplication::processEvents();
    return form_->display->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  };
  EXPECT_EQ(shown(), expected(320, 240, output::ResizeFilter::Sharpen));
  form_->pic_width->setValue(40);  // the height follows: 30
  ASSERT_EQ(form_->pic_height->value(), 30);
  EXPECT_EQ(shown(), expected(40, 30, output::ResizeFilter::Sharpen));
  form_->ComboBox1->setCurrentIndex(output::IndexOf(output::kResizeFilterChoices, output::ResizeFilter::Sawtooth));
  EXPECT_EQ(shown(), expected(40, 30, output::ResizeFilter::Sawtooth));
  EXPECT_NE(expected(40, 30, output::ResizeFilter::Sawtooth), expected(40, 30, output::ResizeFilter::Sharpen));
}

// A Cancel pressed before the extraction has started is not lost: nothing is decoded and the
// output window stays shut.
TEST_F(ConvertTest, CancelBeforeTheExtractionStartsIsHonoured) {
  testqt::ModalWatchdog watchdog;
  OpenClip(testqt::SmallClip());
  bool extracted = false;
  form_->Form_wait->Extraction = [&](output::ConversionEvents&, std::atomic<bool>&) { extracted = true; };
  dialogs_.onModal = [&](QDialog* dialog) {
    if (dialog != form_->Form_wait) return static_cast<int>(QDialog::Accepted);
    testqt::RunWhenModalUp(QStringLiteral("Form_wait"), [&](QWidget*) { form_->Form_wait->Button1Click(); });
    QTimer::singleShot(0, form_->Form_wait, [&] { form_->Form_wait->Button1Click(); });
    return dialog->exec();
  };
  Click(form_->RUN_BUTTON);
  EXPECT_FALSE(extracted);
  EXPECT_EQ(dialogs_.modals.size(), 1u);
}

// Convert pressed while the preview plays pauses the playback first.
TEST_F(ConvertTest, ConvertWhilePlayingPausesFirst) {
  testqt::ModalWatchdog watchdog;
  OpenClip(testqt::SmallClip());
  bool stoppedWhenExtracting = false;
  dialogs_.onModal = [&](QDialog* dialog) {
    if (dialog == form_->Form_wait) stoppedWhenExtracting = form_->State.PlaybackStopped;
    return static_cast<int>(QDialog::Rejected);
  };
  QTimer::singleShot(50, form_.get(), [&] {
    EXPECT_EQ(form_->Player.PlayLoopDepth(), 1);
    Click(form_->RUN_BUTTON);
  });
  Click(form_->PLAY_BUTTON);  // returns once the playback has ended
  EXPECT_TRUE(stoppedWhenExtracting);
  EXPECT_EQ(form_->Player.PlayLoopDepth(), 0);
  EXPECT_TRUE(form_->State.PlaybackStopped);
}

TEST_F(ConvertTest, ProgressWindowLooksAsLaidOut) {
  EXPECT_EQ(form_->Form_wait->windowTitle(), QStringLiteral("Please waiting..."));
  EXPECT_EQ(form_->Form_wait->size(), QSize(371, 79));
  EXPECT_EQ(form_->Form_wait->Label4->text(), QStringLiteral("Current Progress :"));
  EXPECT_EQ(form_->Form_wait->Button1->text(), QStringLiteral("Cancel"));
  EXPECT_FALSE(form_->Form_wait->Button2->isVisibleTo(form_->Form_wait));
  EXPECT_EQ(form_->Form_wait->Timer1->interval(), 100);
  EXPECT_TRUE(form_->Form_wait->windowFlags() & Qt::WindowStaysOnTopHint);
}

// ---- Capture ----

class CaptureTest : public ConversionFixture {
 protected:
  void SetUp() override {
    ConversionFixture::SetUp();
    OpenClip(testqt::SmallClip());
    if (form_->CheckBox5->isChecked()) form_->CheckBox5->click();  // "Constrain Proportion" off: any ratio
  }
  QString Planted(const QString& name) {
    const QString path = folder_ + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    return path;
  }
  static QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// The written picture is the held frame resampled to the output size with the chosen filter.
TEST_F(CaptureTest, PixelsEqualTheResampledFrame) {
  struct Row {
    int width, height, filter;
  };
  for (const Row& row : {Row{64, 48, 2}, Row{40, 30, 2}, Row{30, 40, 0}, Row{128, 96, 1}}) {
    SCOPED_TRACE(row.width);
    form_->pic_width->setValue(row.width);
    form_->pic_height->setValue(row.height);
    form_->ComboBox1->setCurrentIndex(row.filter);
    // A 24-bit Windows bitmap stores the picture exactly.
    const QString path = folder_ + QStringLiteral("/shot%1.bmp").arg(row.width);
    dialogs_.saveAnswers.push_back(path);
    Click(form_->CAP_BUTTON);
    ASSERT_TRUE(dialogs_.notices.empty()) << dialogs_.notices.front().toStdString();

    platform::Picture frame;
    form_->Player.FAVProbe->SetOutputBits(32);
    ASSERT_TRUE(form_->Player.FAVProbe->CopyFrameTo(frame));
    const platform::Picture expected = output::ResizePicture(output::ToDepth24(frame), row.width, row.height,
                                                             static_cast<output::ResizeFilter>(row.filter));
    Magick::Image image(path.toStdString());
    image.type(Magick::TrueColorType);
    ASSERT_EQ(static_cast<int>(image.columns()), row.width);
    ASSERT_EQ(static_cast<int>(image.rows()), row.height);
    int different = 0;
    for (int y = 0; y < row.height; ++y)
      for (int x = 0; x < row.width; ++x) {
        const Magick::ColorRGB c = image.pixelColor(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
        const platform::Rgb got{static_cast<std::uint8_t>(c.red() * 255 + 0.5), static_cast<std::uint8_t>(c.green() * 255 + 0.5),
                                static_cast<std::uint8_t>(c.blue() * 255 + 0.5)};
        if (!(got == expected.pixel(x, y))) ++different;
      }
    EXPECT_EQ(different, 0);
  }
}

TEST_F(CaptureTest, SaveDialogOffersFifteenTypesWithTiffPreselectedAndItsSuffix) {
  dialogs_.saveAnswers.push_back(folder_ + QStringLiteral("/shot"));
  Click(form_->CAP_BUTTON);
  ASSERT_EQ(dialogs_.saveCalls.size(), 1u);
  const QStringList entries = dialogs_.saveCalls[0].filters.split(QStringLiteral(";;"));
  ASSERT_EQ(entries.size(), 15);
  EXPECT_EQ(entries[0], QStringLiteral("JPEG Bitmap (JPG) (*.jpg)"));
  EXPECT_EQ(entries[8], QStringLiteral("Portable PixMap (PXM) (*.pxm)"));
  EXPECT_EQ(entries[14], QStringLiteral("Multipage PCX (DCX) (*.dcx)"));
  EXPECT_EQ(dialogs_.saveCalls[0].selectedFilter, QStringLiteral("TIFF Bitmap (TIF) (*.tif)"));
  EXPECT_EQ(dialogs_.saveCalls[0].folder, QFileInfo(form_->path->text()).absolutePath());
  EXPECT_TRUE(QFileInfo::exists(folder_ + QStringLiteral("/shot.tif")));
  EXPECT_EQ(Content(folder_ + QStringLiteral("/shot.tif")).left(2), QByteArray("II"));
}

// The overwrite question: Cancel and the close button keep the file, only OK replaces it; a
// name past 40 characters is cut, with the whole name as the text's hint while the box is up
// (the box shows a hint as its text's tooltip: RegisteredBoxTest.AHintIsTheTooltipWhileTheBoxIsUp).
TEST_F(CaptureTest, OverwriteQuestionKeepsTheFileUnlessOk) {
  const QString name = QStringLiteral("a_capture_name_that_is_longer_than_forty_characters.png");  // 55 characters
  struct Row {
    const char* what;
    app::MessageAnswer answer;
    bool replaced;
  };
  const Row rows[] = {{"Cancel", app::MessageAnswer::Cancel, false},
                      {"close button", app::MessageAnswer::Closed, false},
                      {"OK", app::MessageAnswer::Ok, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const QString path = Planted(name);
    dialogs_.sure.clear();
    dialogs_.saveAnswers.push_back(path);
    dialogs_.sureAnswers.push_back(row.answer);
    Click(form_->CAP_BUTTON);
    ASSERT_EQ(dialogs_.sure.size(), 1u);
    EXPECT_EQ(dialogs_.sure[0].mode, app::MessageMode::OkCancel);
    EXPECT_EQ(dialogs_.sure[0].text, name.left(40) + QStringLiteral("...\ralready exist,overwrite currently file?"));
    EXPECT_EQ(dialogs_.sure[0].hint, name);
    EXPECT_EQ(Content(path) != QByteArray("old"), row.replaced);
  }
  // A short name is shown whole, without a hint.
  const QString path = Planted(QStringLiteral("short.png"));
  dialogs_.sure.clear();
  dialogs_.saveAnswers.push_back(path);
  Click(form_->CAP_BUTTON);
  ASSERT_EQ(dialogs_.sure.size(), 1u);
  EXPECT_EQ(dialogs_.sure[0].text, QStringLiteral("short.png\ralready exist,overwrite currently file?"));
  EXPECT_EQ(dialogs_.sure[0].hint, QString());
}

TEST_F(CaptureTest, NothingIsWrittenWhenItCannotBe) {
  struct Row {
    const char* what;
    int width, height;
    QString name;        // answered by the save dialog
    const char* notice;  // start of the notice shown
  };
  const Row rows[] = {
      {"zero size", 0, 48, folder_ + QStringLiteral("/zero.png"), "Nothing was captured: the output size is 0 x 48."},
      {"missing folder", 64, 48, folder_ + QStringLiteral("/missing/shot.png"), "The picture could not be saved to "},
      {"unknown type", 64, 48, folder_ + QStringLiteral("/shot.xyz"), "The picture was not saved: \"xyz\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dialogs_.notices.clear();
    form_->pic_width->setValue(row.width);
    form_->pic_height->setValue(row.height);
    dialogs_.saveAnswers.push_back(row.name);
    Click(form_->CAP_BUTTON);
    ASSERT_EQ(dialogs_.notices.size(), 1u);
    EXPECT_TRUE(dialogs_.notices[0].startsWith(QString::fromUtf8(row.notice))) << dialogs_.notices[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(row.name));
    dialogs_.saveAnswers.clear();
  }
}

TEST_F(CaptureTest, WithoutAHeldFrameCaptureSaysWhy) {
  form_->Player.FAVProbe = std::make_unique<video::TFFDecoder>();  // nothing open, nothing held
  Click(form_->CAP_BUTTON);
  ASSERT_EQ(dialogs_.notices.size(), 1u);
  EXPECT_TRUE(dialogs_.notices[0].startsWith(QStringLiteral("***ReadFrame failed: ")));
  EXPECT_TRUE(dialogs_.saveCalls.empty());
}

TEST_F(CaptureTest, CancellingTheSaveDialogWritesNothing) {
  Click(form_->CAP_BUTTON);
  EXPECT_EQ(dialogs_.saveCalls.size(), 1u);
  EXPECT_TRUE(dialogs_.notices.empty());
  EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}

// ---- Turned clips ----

// A clip whose display matrix turns it reaches the strip, the extracted pictures and the capture
// upright at its shown size, with the very pixels of the ffmpeg tool's upright rendering of it
// opened the same way.
TEST_F(ConvertTest, ATurnedClipIsUprightInTheStripAndTheCapture) {
  struct Taken {
    std::vector<platform::Picture> thumbnails, pictures;
    QByteArray capture;
  };
  const auto take = [this](const std::string& clip, const QString& captureName) {
    Taken taken;
    OpenClip(clip);
    EXPECT_EQ(form_->pic_width->value(), 72);
    EXPECT_EQ(form_->pic_height->value(), 128);
    const QString path = folder_ + QLatin1Char('/') + captureName;
    dialogs_.saveAnswers.push_back(path);
    Click(form_->CAP_BUTTON);
    EXPECT_TRUE(dialogs_.notices.empty());
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) taken.capture = file.readAll();
    Extract(25, 0, form_->State.RangeEnd);
    for (const output::FrameEntry& frame : form_->Conversion.Frames()) {
      taken.thumbnails.push_back(frame.Thumbnail);
      if (frame.Prepared) taken.pictures.push_back(frame.Prepared->Picture);
    }
    return taken;
  };
  const Taken turned = take(testsupport::ClipWithMatrix(0, 1, -1, 0), QStringLiteral("turned.bmp"));
  const Taken upright = take(testsupport::RenderedByFfmpeg(testsupport::UprightClip(), "transpose=clock", "yuv444p"),
                             QStringLiteral("upright.bmp"));
  ASSERT_FALSE(turned.capture.isEmpty());
  EXPECT_TRUE(turned.capture == upright.capture);
  ASSERT_EQ(turned.thumbnails.size(), static_cast<std::size_t>(testsupport::kUprightFrames));
  ASSERT_EQ(turned.thumbnails.size(), upright.thumbnails.size());
  ASSERT_EQ(turned.pictures.size(), upright.pictures.size());
  for (std::size_t i = 0; i < turned.thumbnails.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(turned.thumbnails[i] == upright.thumbnails[i]);
  }
  for (std::size_t i = 0; i < turned.pictures.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(turned.pictures[i].width(), 72);
    EXPECT_EQ(turned.pictures[i].height(), 128);
    EXPECT_TRUE(turned.pictures[i] == upright.pictures[i]);
  }
}

}  // namespace
