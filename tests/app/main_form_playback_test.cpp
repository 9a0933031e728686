// The preview: play, pause, stop, stepping, the seek bar, the keys and closing mid-loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/artwork.h"
#include "app/main_form.h"
#include "controls/paint_box.h"
#include "controls/pip_button.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "recording_shell.h"
#include "scripted_source.h"
#include "watchdog.h"

namespace {

using app::TForm1;
using platform::Microseconds;
using platform::NoTimestamp;
using testqt::ScriptedSource;

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testqt::App();
    form_ = std::make_unique<TForm1>();
    form_->show();
  }
  // Loads a scripted clip through "Load Video".
  ScriptedSource& Load(std::vector<Microseconds> times, int rate = 25) {
    auto source = std::make_unique<ScriptedSource>(log_, std::move(times), rate);
    ScriptedSource& kept = *source;
    form_->Player.SetPreviewSource(std::move(source));
    dialogs_.openAnswers.push_back(QStringLiteral("/clips/scripted.mp4"));
    form_->OPEN_BUTTONClick();
    EXPECT_TRUE(dialogs_.sure.empty());
    return kept;
  }
  QString StartFields() { return form_->SH_EDIT->text() + ':' + form_->SM_EDIT->text() + ':' + form_->SS_EDIT->text(); }
  QString EndFields() { return form_->EH_EDIT->text() + ':' + form_->EM_EDIT->text() + ':' + form_->ES_EDIT->text(); }
  // The colour in the middle of the display.
  QColor Shown() { return form_->display->pixmap().toImage().pixelColor(239, 160); }
  static QColor ColourOf(int frame) {
    const platform::Rgb c = ScriptedSource::ColourOf(frame);
    return QColor(c.r, c.g, c.b);
  }
  // A key as the window system delivers it: to the focus widget, or to the window.
  void Key(QEvent::Type type, Qt::Key key, bool autoRepeat = false) {
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != form_.get()) target = form_.get();
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
  }
  bool Enabled(controls::TPipButton* button) { return button->isEnabled(); }

  testqt::Watchdog watchdog_;
  testqt::RecordingShell shell_;
  testqt::RecordingDialogs dialogs_;
  testqt::SourceLog log_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(PlaybackTest, PlayRunsToTheEndOfTheStretchAndAFurtherPlayEndsAtOnce) {
  Load(ScriptedSource::Times(20, 25));
  bool timerRan = false;
  int maxDepth = 0;
  dynamic_cast<ScriptedSource*>(form_->Player.Source())->onDecode = [&](int) {
    timerRan = timerRan || form_->Timer1->isActive();
    maxDepth = std::max(maxDepth, form_->Player.PlayLoopDepth());
  };
  form_->PLAY_BUTTONClick();
  EXPECT_TRUE(timerRan);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(log_.lastCopied, 19);
  EXPECT_TRUE(form_->State.PlaybackStopped);
  EXPECT_FALSE(form_->Timer1->isActive());
  EXPECT_TRUE(Enabled(form_->PLAY_BUTTON));
  EXPECT_FALSE(Enabled(form_->PAUSE_BUTTON));
  EXPECT_TRUE(Enabled(form_->STOP_BUTTON));  // keeps its state
  EXPECT_EQ(Shown(), ColourOf(19));

  const int copies = log_.copies;
  form_->PLAY_BUTTONClick();
  EXPECT_EQ(log_.copies, copies);

  // Stop goes back to the start of the stretch; Play then plays it again.
  form_->STOP_BUTTONClick();
  EXPECT_EQ(log_.seeks.back(), 0);
  EXPECT_EQ(StartFields(), QStringLiteral("00:00:00"));
  EXPECT_EQ(form_->State.PreviewFrame, 0);
  EXPECT_FALSE(Enabled(form_->STOP_BUTTON));
  EXPECT_FALSE(Enabled(form_->PAUSE_BUTTON));
  EXPECT_TRUE(Enabled(form_->PLAY_BUTTON));
  form_->PLAY_BUTTONClick();
  EXPECT_EQ(log_.lastCopied, 19);
  EXPECT_GT(log_.copies, copies + 10);
}

TEST_F(PlaybackTest, PauseDuringPlaybackEndsTheLoopWithStopStillAvailable) {
  ScriptedSource& source = Load(ScriptedSource::Times(100, 25));
  source.onDecode = [&](int frame) {
    if (frame == 6) QTimer::singleShot(0, form_.get(), [&] { form_->PAUSE_BUTTON->OnClick(); });
  };
  form_->PLAY_BUTTONClick();
  EXPECT_LE(log_.lastCopied, 8);
  EXPECT_TRUE(form_->State.PlaybackStopped);
  EXPECT_FALSE(form_->Timer1->isActive());
  EXPECT_TRUE(Enabled(form_->PLAY_BUTTON));
  EXPECT_FALSE(Enabled(form_->PAUSE_BUTTON));
  EXPECT_TRUE(Enabled(form_->STOP_BUTTON));
}

TEST_F(PlaybackTest, RapidPauseAndPlayNeverNestASecondLoop) {
  ScriptedSource& source = Load(ScriptedSource::Times(60, 25));
  int maxDepth = 0;
  source.onDecode = [&](int frame) {
    maxDepth = std::max(maxDepth, form_->Player.PlayLoopDepth());
    if (frame != 4) return;
    // Pause, Play, Space, Space, Pause, Play in quick succession while the loop waits.
    QTimer::singleShot(0, form_.get(), [&] {
      form_->PAUSE_BUTTONClick();
      form_->PLAY_BUTTONClick();
      Key(QEvent::KeyPress, Qt::Key_Space);
      Key(QEvent::KeyPress, Qt::Key_Space);
      form_->PAUSE_BUTTONClick();
      form_->PLAY_BUTTONClick();
    });
  };
  form_->PLAY_BUTTONClick();
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(form_->Player.PlayLoopDepth(), 0);
  // The last Play won: the one loop played on to the end.
  EXPECT_EQ(log_.lastCopied, 59);
  EXPECT_TRUE(form_->State.PlaybackStopped);
  EXPECT_FALSE(form_->Timer1->isActive());
  EXPECT_TRUE(Enabled(form_->PLAY_BUTTON));
}

TEST_F(PlaybackTest, SpaceTogglesAndBeforeAnyLoadFindsNothingToPlay) {
  // No clip: the Play action runs, finds no frame and ends at once.
  Key(QEvent::KeyPress, Qt::Key_Space);
  EXPECT_TRUE(form_->State.PlaybackStopped);
  EXPECT_FALSE(form_->Timer1->isActive());
  EXPECT_EQ(form_->Player.PlayLoopDepth(), 0);

  ScriptedSource& source = Load(ScriptedSource::Times(100, 25));
  source.onDecode = [&](int frame) {
    if (frame == 5) QTimer::singleShot(0, form_.get(), [&] { Key(QEvent::KeyPress, Qt::Key_Space); });
  };
  Key(QEvent::KeyPress, Qt::Key_Space);  // plays until the second Space pauses
  EXPECT_GE(log_.lastCopied, 5);
  EXPECT_LE(log_.lastCopied, 8);
  EXPECT_TRUE(form_->State.PlaybackStopped);

  // A click on the display toggles the same way.
  source.onDecode = [&](int frame) {
    if (frame == 20) QTimer::singleShot(0, form_.get(), [&] { QTest::mouseClick(form_->display, Qt::LeftButton); });
  };
  QTest::mouseClick(form_->display, Qt::LeftButton);
  EXPECT_GE(log_.lastCopied, 20);
  EXPECT_LE(log_.lastCopied, 23);
  EXPECT_TRUE(form_->State.PlaybackStopped);
}

TEST_F(PlaybackTest, PreviousFrameStepsBackEightTenthsOfASecond) {
  Load(ScriptedSource::Times(100, 25));
  // Within the first 0.8 s: nothing happens.
  const std::size_t seeks = log_.seeks.size();
  form_->PREV_BUTTONClick();
  EXPECT_EQ(log_.seeks.size(), seeks);

  form_->PaintBox1MouseDown(6 + 207 / 2);  // about the middle: frame 50, 2 s
  ASSERT_EQ(log_.seeks.back(), 2'000'000);
  const Microseconds position = form_->Player.CurrentPosition();
  form_->PREV_BUTTONClick();
  EXPECT_EQ(log_.seeks.back(), position - 800'000);
  EXPECT_EQ(form_->State.PreviewFrame, platform::RoundHalfEven((position - 800'000) / 1e6 * 25));
  EXPECT_EQ(StartFields(), QStringLiteral("00:00:01"));
  EXPECT_EQ(EndFields(), QStringLiteral("00:00:04"));
}

// A seek shows the first picture whose time reaches the target, the one a stretch starting
// there starts with (a time up to 1 ms early still reaches it, as in the output's stepping);
// its time is the preview's position.
TEST_F(PlaybackTest, SeekShowsTheFirstPictureReachingTheTarget) {
  struct Case {
    Microseconds target;
    int shown;
  } cases[] = {{1'000'000, 25}, {999'500, 25}, {1'000'800, 25}, {1'001'500, 26}, {1'020'000, 26}, {0, 0}, {40'000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Load(ScriptedSource::Times(100, 25));
    const int copies = log_.copies;
    ASSERT_TRUE(form_->Player.SeekAndShow(c.target));
    EXPECT_EQ(log_.seeks.back(), c.target);
    EXPECT_EQ(log_.lastCopied, c.shown);
    // Frames between the key frame and the target are decoded, not copied out.
    EXPECT_EQ(log_.copies, copies + 1);
    EXPECT_EQ(Shown(), ColourOf(c.shown));
    EXPECT_EQ(form_->Player.CurrentPosition(), c.shown == 0 ? 0 : Microseconds{c.shown} * 40'000);
  }
}

// The decoder lands on the first key frame at or after a seek's target. Shown here with key
// frames every 2 s (50 pictures): wherever the target lies, the picture shown is the first
// reaching it, never a later key frame; past the clip's end nothing new is shown.
TEST_F(PlaybackTest, SeekLandingAfterTheTargetGoesBackToShowTheTarget) {
  struct Case {
    Microseconds target;
    int shown;  // -1: the display keeps what it showed
  } cases[] = {
      {2'040'000, 51},   // a key frame at 4 s would have been shown
      {4'280'000, 107},  // no key frame after 4.28 s: the end of the clip
      {7'900'000, 198},  // between the last key frame and the last picture
      {7'960'000, 199},  // the last picture
      {0, 0},
      {9'000'000, -1},   // past the end of the 8 s clip
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ScriptedSource& source = Load(ScriptedSource::Times(200, 25));
    source.keyInterval = 50;
    source.landAfter = true;
    const int before = log_.lastCopied;
    form_->Player.SeekAndShow(c.target);
    EXPECT_EQ(log_.lastCopied, c.shown == -1 ? before : c.shown);
    if (c.shown != -1) {
      EXPECT_EQ(Shown(), ColourOf(c.shown));
    }
  }
}

struct StepCase {
  const char* what;
  Microseconds time;  // the time every picture reports
  int presses;
  const char* startFields;
  std::int64_t previewFrame;  // -1: the fields and the bar are left alone
};

TEST_F(PlaybackTest, NextFrameFollowsTheEstimateWhereTheStreamHasNoTimes) {
  const StepCase cases[] = {
      // All times 0: EstimatedPosition moves by FrameStep (40 ms) per decoded picture.
      {"times 0", 0, 30, "00:00:01", 31},
      {"times 0, few", 0, 3, "00:00:00", 4},
      // Unknown times are used as they are, far below 0: nothing is written.
      {"no times", NoTimestamp, 30, "00:00:00", -1},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    Load(std::vector<Microseconds>(100, c.time));
    form_->State.PreviewFrame = -1;
    for (int i = 0; i < c.presses; ++i) form_->NEXT_BUTTONClick();
    EXPECT_EQ(form_->State.EstimatedPosition, (c.presses + 1) * 40'000);
    EXPECT_EQ(StartFields(), QString::fromUtf8(c.startFields));
    EXPECT_EQ(form_->State.PreviewFrame, c.previewFrame);
    if (c.previewFrame >= 0) {
      EXPECT_EQ(EndFields(), QStringLiteral("00:00:04"));
    }
  }
}

TEST_F(PlaybackTest, TheTimerTickShowsTheEstimatedPositionOfAStreamWithoutTimes) {
  Load(std::vector<Microseconds>(100, 0));
  for (int i = 0; i < 49; ++i) form_->Player.ShowNextFrame();
  form_->Timer1Timer();
  EXPECT_EQ(form_->State.EstimatedPosition, 2'000'000);
  EXPECT_EQ(StartFields(), QStringLiteral("00:00:02"));
  EXPECT_EQ(form_->State.PreviewFrame, 50);
}

struct BarCase {
  std::int64_t clipFrames;
  std::int64_t previewFrame;
  int firstFilled;  // -1: nothing filled
  int lastFilled;
};

TEST_F(PlaybackTest, TheSeekBarFillsAtMostItsOwnWidth) {
  const BarCase cases[] = {
      {150, 0, 6, 6},          {150, 150, 6, 213},        {150, 75, 6, 109},  // 75 x (207 / 150) is 103.4999...
      {150, 1'000'000'000, 6, 218}, {150, -5, -1, -1},    {150, std::numeric_limits<std::int64_t>::max(), 6, 218},
      {0, 50, -1, -1},
  };
  const QImage empty = app::artwork::SeekBarEmpty();
  const QColor filled = app::artwork::SeekBarFilled().pixelColor(0, 7);
  for (const BarCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.clipFrames) + " " + std::to_string(c.previewFrame));
    form_->State.ClipFrameCount = c.clipFrames;
    form_->State.PreviewFrame = c.previewFrame;
    form_->RepaintSeekBar();
    const QImage bar = form_->SeekBarBuffer;
    ASSERT_EQ(bar.size(), QSize(219, 15));
    for (int x = 0; x < bar.width(); ++x) {
      const bool inside = c.firstFilled >= 0 && x >= c.firstFilled && x <= c.lastFilled;
      if (inside) {
        ASSERT_EQ(bar.pixelColor(x, 7), filled) << x;
      } else {
        ASSERT_EQ(bar.pixelColor(x, 7), empty.pixelColor(x, 7)) << x;
      }
    }
  }
  // The paint box shows the buffer.
  form_->State.ClipFrameCount = 150;
  form_->State.PreviewFrame = 150;
  form_->RepaintSeekBar();
  const QImage painted = form_->PaintBox1->grab().toImage();
  EXPECT_EQ(painted.pixelColor(213, 7), filled);
}

struct ClickCase {
  int x;
  Microseconds seek;  // -1: no seek
  std::int64_t previewFrame;
};

TEST_F(PlaybackTest, ASeekBarClickSeeksToTheTimeUnderTheMouse) {
  Load(ScriptedSource::Times(150, 25));
  const ClickCase cases[] = {
      {5, -1, 0},
      {6, 0, 0},
      {213, 6'000'000, 150},
      {110, 3'000'000, 75},   // 104 / 1.38 = 75.4
      {7, 40'000, 1},          // 1 / 1.38 = 0.72
      {218, 6'160'000, 154},   // 212 / 1.38 = 153.6: past the end of the clip
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.x);
    form_->State.PreviewFrame = 0;
    const std::size_t seeks = log_.seeks.size();
    QTest::mousePress(form_->PaintBox1, Qt::RightButton, {}, QPoint(c.x, 7));  // any button
    QTest::mouseRelease(form_->PaintBox1, Qt::RightButton, {}, QPoint(c.x, 7));
    if (c.seek < 0) {
      EXPECT_EQ(log_.seeks.size(), seeks);
    } else {
      ASSERT_EQ(log_.seeks.size(), seeks + 1);
      EXPECT_EQ(log_.seeks.back(), c.seek);
    }
    EXPECT_EQ(form_->State.PreviewFrame, c.previewFrame);
  }
  // A click writes the start fields from the time asked for.
  QTest::mouseClick(form_->PaintBox1, Qt::LeftButton, {}, QPoint(110, 7));
  EXPECT_EQ(StartFields(), QStringLiteral("00:00:03"));
}

TEST_F(PlaybackTest, EscHeldDuringAFarSeekKeepsTheOlderPicture) {
  ScriptedSource& source = Load(ScriptedSource::Times(250, 25));
  source.keyInterval = 50;  // a seek to 9.36 s lands on the key frame at 8 s and decodes on
  form_->NEXT_BUTTONClick();
  const QColor before = Shown();
  const QString fields = StartFields();
  const QImage bar = form_->SeekBarBuffer;
  const int copies = log_.copies;
  source.onDecode = [&](int frame) {
    if (frame == 205) Key(QEvent::KeyPress, Qt::Key_Escape);
    // X11 repeats a held key as release and press pairs.
    if (frame == 210) Key(QEvent::KeyRelease, Qt::Key_Escape, true);
  };
  form_->PaintBox1MouseDown(200);  // far into the clip
  EXPECT_TRUE(form_->State.EscapeHeld);
  EXPECT_GE(log_.lastDecoded, 205);
  EXPECT_LE(log_.lastDecoded, 206);
  EXPECT_EQ(log_.copies, copies);
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(StartFields(), fields);
  EXPECT_EQ(form_->SeekBarBuffer, bar);
  Key(QEvent::KeyRelease, Qt::Key_Escape);
  EXPECT_FALSE(form_->State.EscapeHeld);
}

TEST_F(PlaybackTest, LosingActivationReleasesEsc) {
  Key(QEvent::KeyPress, Qt::Key_Escape);
  ASSERT_TRUE(form_->State.EscapeHeld);
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(form_.get(), &deactivate);
  EXPECT_FALSE(form_->State.EscapeHeld);
}

TEST_F(PlaybackTest, AKeyIsTakenOnceWhileItTravelsUpToTheWindow) {
  ScriptedSource& source = Load(ScriptedSource::Times(40, 25));
  // A focused control that ignores Space passes the key on to its parents, and each step
  // passes the application's filters: taken twice, the pausing Space would pause and play.
  form_->activateWindow();
  QApplication::setActiveWindow(form_.get());
  form_->total_info->setFocusPolicy(Qt::StrongFocus);
  form_->total_info->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), form_->total_info);
  source.onDecode = [&](int frame) {
    if (frame == 3) QTimer::singleShot(0, form_.get(), [&] { Key(QEvent::KeyPress, Qt::Key_Space); });
  };
  Key(QEvent::KeyPress, Qt::Key_Space);
  EXPECT_GE(log_.lastCopied, 3);
  EXPECT_LE(log_.lastCopied, 6);
  EXPECT_TRUE(form_->State.PlaybackStopped);
}

TEST_F(PlaybackTest, ClosingDuringPlaybackNeverTouchesTheSourceAgain) {
  ScriptedSource& source = Load(ScriptedSource::Times(200, 25));
  int callsAtClose = -1;
  source.onDecode = [&](int frame) {
    if (frame != 5) return;
    QTimer::singleShot(0, form_.get(), [&] {
      form_->close();
      callsAtClose = log_.calls;
    });
  };
  form_->PLAY_BUTTONClick();
  ASSERT_GE(callsAtClose, 0);
  EXPECT_EQ(log_.calls, callsAtClose);
  EXPECT_EQ(form_->Player.Source(), nullptr);
  EXPECT_TRUE(form_->State.PlaybackStopped);
  EXPECT_EQ(form_->Player.PlayLoopDepth(), 0);
  // The player actions after closing find no decoder and do nothing.
  form_->NEXT_BUTTONClick();
  form_->STOP_BUTTONClick();
  form_->PREV_BUTTONClick();
  form_->Timer1Timer();
  EXPECT_EQ(log_.calls, callsAtClose);
}

TEST_F(PlaybackTest, ClosingDuringAFarSeekNeverTouchesTheSourceAgain) {
  ScriptedSource& source = Load(ScriptedSource::Times(250, 25));
  source.keyInterval = 50;
  int callsAtClose = -1;
  source.onDecode = [&](int frame) {
    if (frame != 210) return;
    QTimer::singleShot(0, form_.get(), [&] {
      form_->close();
      callsAtClose = log_.calls;
    });
  };
  EXPECT_FALSE(form_->Player.SeekAndShow(9'000'000));
  ASSERT_GE(callsAtClose, 0);
  EXPECT_EQ(log_.calls, callsAtClose);
}

TEST_F(PlaybackTest, ClosingWhileTheRealDecoderPlaysEndsTheLoop) {
  dialogs_.openAnswers.push_back(QStringLiteral(MOTTLECAST_SAMPLE_CLIP));
  form_->OPEN_BUTTONClick();
  ASSERT_EQ(form_->State.ClipFrameCount, 150);
  QTimer::singleShot(150, form_.get(), [&] { form_->close(); });
  form_->PLAY_BUTTONClick();
  EXPECT_EQ(form_->Player.FAVProbe, nullptr);
  EXPECT_EQ(form_->Player.PlayLoopDepth(), 0);
  EXPECT_TRUE(form_->State.PlaybackStopped);
}

TEST_F(PlaybackTest, WaitPumpingLetsEventsRunAtLeastOnce) {
  bool ran = false;
  QTimer::singleShot(0, form_.get(), [&] { ran = true; });
  form_->Player.WaitPumping(0);
  EXPECT_TRUE(ran);
  // An event due before the deadline runs inside the wait.
  bool later = false;
  QTimer::singleShot(5, form_.get(), [&] { later = true; });
  form_->Player.WaitPumping(40);
  EXPECT_TRUE(later);
}

}  // namespace
