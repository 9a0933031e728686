// The whole road on the real windows: a clip loaded, a stretch typed, size, rate and effect, Convert,
// the progress window, the output window (strip edits, quality, delay, repeats, folder), Start and
// the finish question; the GIF then decodes (giflib) to the frames the engine makes headless.
#include <QCheckBox>
#include <QRadioButton>
#include <QUrl>

#include "app/effect_picker.h"
#include "conversion_fixture.h"
#include "gif_reader.h"
#include "modal_helpers.h"
#include "output/conversion.h"
#include "output/frame_strip.h"

namespace {

using testqt::ConversionFixture;

class ConversionEndToEnd : public ConversionFixture {};

TEST_F(ConversionEndToEnd, ClipToGifThroughTheWindowsEqualsTheHeadlessEngine) {
  testqt::ModalWatchdog watchdog(30);
  const std::string clip = testqt::SmallClip();  // 64 x 48, 10 frames per second, 2 s
  form_->show();
  OpenClip(clip);
  // The stretch typed as 00:00:01 .. 00:00:02.
  auto type = [](QWidget* field, const QString& keys) {
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    QTest::keyClicks(field, keys);
  };
  type(form_->SS_EDIT, QStringLiteral("01"));
  EXPECT_EQ(form_->State.RangeStart, 1'000'000);
  EXPECT_EQ(form_->State.RangeEnd, 2'000'000);
  // Width 48 (the kept proportion makes the height 36) and 5 images per second.
  QLineEdit* widthText = form_->pic_width->findChild<QLineEdit*>();
  ASSERT_NE(widthText, nullptr);
  type(widthText, QStringLiteral("48"));
  QTest::keyClick(widthText, Qt::Key_Return);
  EXPECT_EQ(form_->pic_width->value(), 48);
  EXPECT_EQ(form_->pic_height->value(), 36);
  form_->IPS->setValue(5);
  // "GrayScale" from the effect picker.
  auto* picker = new app::TForm3(form_.get());
  Click(form_->PipButton1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->Sliding(); }, 5000));
  Click(picker->EffectButtons.at(2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->Sliding(); }, 5000));
  EXPECT_EQ(form_->State.SelectedEffect, QStringLiteral("GrayScale"));
  EXPECT_EQ(form_->Label11->text(), QStringLiteral("GrayScale"));
  const QString out = folder_ + QStringLiteral("/gifs");

  dialogs_.onModal = [](QDialog* dialog) { return dialog->exec(); };
  bool outputWindowSeen = false;
  int framesAfterEdits = 0;
  testqt::RunWhenModalUp(QStringLiteral("RUN_FORM"), [&](QWidget*) {
    outputWindowSeen = true;
    app::TRUN_FORM& run = Run();
    const int collected = run.Strip.IncludedCount;
    ASSERT_GE(collected, 2);
    ASSERT_GT(run.Strip.LeadingExcluded, 0);  // the pre-roll offers frames to add at the start
    EXPECT_EQ(run.Label17->text(), QStringLiteral("Total %1 frames.").arg(collected));
    Click(run.PipButton3);  // one more at the start
    EXPECT_EQ(run.Label17->text(), QStringLiteral("Total %1 frames.").arg(collected + 1));
    Click(run.PipButton6);  // one fewer at the end
    EXPECT_EQ(run.Label17->text(), QStringLiteral("Total %1 frames.").arg(collected));
    framesAfterEdits = run.Strip.IncludedCount;
    Choose(run.ComboBox2, 1);  // "Windows 256 Colors"
    run.ani_delay->selectAll();
    QTest::keyClicks(run.ani_delay, QStringLiteral("0.2"));
    Choose(run.CycleTimes, 2);  // "2 Times"
    QTest::mouseClick(run.RadioButton2, Qt::LeftButton, {}, QPoint(6, 10));
    EXPECT_TRUE(run.Edit1->isEnabled());
    run.Edit1->setText(out);
    dialogs_.sureAnswers.push_back(app::MessageAnswer::Ok);  // the finish question: OK
    Click(run.PipButton1);
    Click(run.PipButton2);  // close the idle window
  });
  Click(form_->RUN_BUTTON);

  ASSERT_TRUE(outputWindowSeen);
  ASSERT_EQ(dialogs_.modals.size(), 2u);
  ASSERT_EQ(dialogs_.sure.size(), 1u);
  EXPECT_EQ(dialogs_.sure[0].text,
            QStringLiteral("                 Generation process finish!\r         Do you want to open destination folder?"));
  ASSERT_EQ(shell_.opened.size(), 1u);
  EXPECT_EQ(shell_.opened[0], QUrl::fromLocalFile(out));

  const std::string gifPath = (out + QStringLiteral("/app_bars64x48_10fps.gif")).toStdString();
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(gifPath);
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.screenWidth, 48);
  EXPECT_EQ(gif.screenHeight, 36);
  ASSERT_EQ(static_cast<int>(gif.frames.size()), framesAfterEdits);
  for (const auto& frame : gif.frames) EXPECT_EQ(frame.delay, 20);
  EXPECT_EQ(gif.loopCount, 1);

  // The same conversion without windows: the engine's conversion object over the same clip.
  output::Conversion headless;
  ASSERT_EQ(headless.Open(clip), output::OpenError::None);
  output::ConversionPlan& plan = headless.Plan();
  ASSERT_EQ(plan.SetRange(1'000'000, 2'000'000), output::PlanError::None);
  ASSERT_EQ(plan.SetImagesPerSecond(5), output::PlanError::None);
  ASSERT_EQ(plan.SetSize(48, 36), output::PlanError::None);
  ASSERT_EQ(plan.SetFilter(output::ResizeFilter::Sharpen), output::PlanError::None);
  ASSERT_EQ(plan.SetEffect("GrayScale"), output::PlanError::None);
  ASSERT_EQ(plan.SetFormat(output::OutputFormat::AnimatedGif), output::PlanError::None);
  ASSERT_EQ(plan.SetGifQuality(output::GifQuality::Windows256, true), output::PlanError::None);
  plan.SetDelayText("0.2");
  ASSERT_EQ(plan.SetCycle(output::CycleItem::TwoTimes), output::PlanError::None);
  const std::string headlessDir = testsupport::MakeTempDir("headless");
  plan.SetDestination(true, headlessDir);
  output::ConversionEvents quiet;
  output::StripCounters counters = headless.Extract(quiet, false).Counters;
  output::PressStripButton(output::StripButton::AddOneAtStart, headless.Frames(), counters);
  output::PressStripButton(output::StripButton::RemoveOneAtEnd, headless.Frames(), counters);
  const output::GenerationResult generated = headless.Generate(quiet);
  ASSERT_EQ(generated.Written.size(), 1u);
  const testsupport::DecodedGif expected = testsupport::DecodeGifFile(generated.Written[0]);
  ASSERT_TRUE(expected.ok) << expected.error;

  const std::vector<platform::Picture> shown = testsupport::CompositeFrames(gif);
  const std::vector<platform::Picture> meant = testsupport::CompositeFrames(expected);
  ASSERT_EQ(shown.size(), meant.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    ASSERT_EQ(shown[i].width(), meant[i].width());
    ASSERT_EQ(shown[i].height(), meant[i].height());
    int different = 0;
    for (int y = 0; y < shown[i].height(); ++y)
      for (int x = 0; x < shown[i].width(); ++x) different += shown[i].pixel(x, y) == meant[i].pixel(x, y) ? 0 : 1;
    EXPECT_EQ(different, 0) << "frame " << i;
  }
  // The frames are the stretch's, not one repeated: a grey test pattern moves between them.
  int changed = 0;
  for (int y = 0; y < shown[0].height(); ++y)
    for (int x = 0; x < shown[0].width(); ++x) changed += shown[0].pixel(x, y) == shown.back().pixel(x, y) ? 0 : 1;
  EXPECT_GT(changed, 0);
}

// A stretch that starts more than five seconds in: the pre-roll's seek lands on a key frame
// after its target, and the frames must still be picked by their own times. The GIF the
// windows write is then, byte for byte, the one the engine writes headless.
TEST_F(ConversionEndToEnd, AStretchLateInTheClipGivesTheHeadlessBytes) {
  testqt::ModalWatchdog watchdog(60);
  // 64 x 48 at 10 frames per second, 9 s, a key frame every half second.
  const std::string clip = testsupport::MakeClip(
      "app_bars64x48_10fps_9s.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=9", "-pix_fmt", "yuv420p", "-g", "5"});
  struct Row {
    std::int64_t start, end;
    double ips;
  };
  const Row rows[] = {{6'300'000, 7'300'000, 5}, {7'000'000, 8'200'000, 10}};
  OpenClip(clip);
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    Extract(row.ips, row.start, row.end);
    Run().show();
    Choose(Run().ComboBox2, 1);  // "Windows 256 Colors"
    const QString out = folder_ + QStringLiteral("/late%1").arg(run++);
    Run().RadioButton2->setChecked(true);
    Run().Edit1->setText(out);
    Click(Run().PipButton1);
    Run().hide();
    const std::vector<unsigned char> windowBytes =
        testsupport::ReadFileBytes((out + QStringLiteral("/app_bars64x48_10fps_9s.gif")).toStdString());
    ASSERT_FALSE(windowBytes.empty());

    output::Conversion headless;
    ASSERT_EQ(headless.Open(clip), output::OpenError::None);
    output::ConversionPlan& plan = headless.Plan();
    ASSERT_EQ(plan.SetRange(row.start, row.end), output::PlanError::None);
    ASSERT_EQ(plan.SetImagesPerSecond(row.ips), output::PlanError::None);
    ASSERT_EQ(plan.SetGifQuality(output::GifQuality::Windows256, true), output::PlanError::None);
    const std::string headlessDir = testsupport::MakeTempDir("headless_late");
    plan.SetDestination(true, headlessDir);
    output::ConversionEvents quiet;
    headless.Extract(quiet, true);
    const output::GenerationResult generated = headless.Generate(quiet);
    ASSERT_EQ(generated.Written.size(), 1u);
    EXPECT_TRUE(testsupport::ReadFileBytes(generated.Written[0]) == windowBytes);
  }
}

}  // namespace
