// The stretch on the main window as a user sets it: dragging the range handles, the "Start"
// and "End" buttons, and typing into the six time fields.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_form.h"
#include "app/range_math.h"
#include "controls/pip_button.h"
#include "loaded_form.h"
#include "output/clip_facts.h"
#include "platform/timing.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "watchdog.h"

namespace {

using app::TForm1;

// Fixture for the stretch tests. Members are destroyed in reverse order of declaration, so form_,
// declared last, goes before the log, dialogs and watchdog declared above it.
class StretchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testqt::App();
    // Each test begins with a shown window that has no clip loaded. Table-driven tests call
    // NewWindow again for each case, so no drag, typed time or stretch carries over from one case
    // to the next.
    NewWindow();
  }
  // A fresh main window (and a fresh log for its clip).
  void NewWindow() {
    // The previous window is destroyed before log_ is replaced, so it never outlives the log state
    // it was loaded with.
    form_.reset();
    log_ = testqt::SourceLog{};
    form_ = std::make_unique<TForm1>();
    form_->show();
  }
  // A clip of `frames` pictures at 25 per second, loaded with "Load Video".
  void Load(int frames) {
    testqt::LoadFrames(*form_, log_, frames);
    // After a load the start handle stands at 282 and the end handle at 489. The bar is therefore
    // 207 pixels long, and every pixel figure in the tables below is measured from these two
    // positions.
    ASSERT_EQ(form_->State.ClipFrameCount, frames);
    ASSERT_EQ(form_->Panel1->x(), 282);
    ASSERT_EQ(form_->Panel2->x(), 489);
  }
  // Joins the hour, minute and second fields as "HH:MM:SS", so that a whole time compares as one
  // string.
  QString StartFields() const {
    return form_->SH_EDIT->text() + ':' + form_->SM_EDIT->text() + ':' + form_->SS_EDIT->text();
  }
  QString EndFields() const {
    return form_->EH_EDIT->text() + ':' + form_->EM_EDIT->text() + ':' + form_->ES_EDIT->text();
  }
  // The selection bar starts 11 pixels right of the start handle's left edge and is as wide as the
  // gap between the handles. With handles at 282 and 489, the bar is at 293 and 207 wide.
  void ExpectBarBetweenHandles() {
    EXPECT_EQ(form_->work_image->x(), form_->Panel1->x() + 11);
    EXPECT_EQ(form_->work_image->width(), form_->Panel2->x() - form_->Panel1->x());
  }
  testqt::Watchdog watchdog_;
  testqt::RecordingDialogs dialogs_;
  testqt::SourceLog log_;
  std::unique_ptr<TForm1> form_;
};

// A single drag: which handle is dragged and its horizontal offset in pixels.
struct Drag {
  bool startHandle;
  int dx;
};

// One scenario of handle drags and what the window must show afterwards. Times are in
// microseconds, so 250 frames at 25 per second end at 10'000'000.
struct ReleaseCase {
  const char* what;
  std::int64_t frameCount;  // at 25 frames per second
  std::vector<Drag> drags;
  int startLeft;
  int endLeft;
  std::int64_t rangeStart;
  std::int64_t rangeEnd;
  const char* startFields;
  const char* endFields;
  const char* workInfo;
  const char* totalInfo;
  std::vector<std::int64_t> seeks;  // where the preview went, one seek per accepted release
};

TEST_F(StretchTest, HandleReleasesSetTheStretchItsFieldsAndLabels) {
  // Worked first case: 282 + 103 = 385. The start becomes 4'960'000 µs (frame 124 at 40'000 µs a
  // frame). The length is 10'000'000 - 4'960'000, shown as 00:00:05:040. A start dragged to the
  // origin is stored as 1 µs, not 0, and an end at the far end is 9'999'999, one below the clip
  // length. In the refused cases the first drag pushes the end against 489 and sets it to
  // 3'999'999. The start then lands on 488, which names the same frame, so the start goes back and
  // adds no seek.
  const ReleaseCase cases[] = {
      {"start released mid-bar", 250, {{true, 103}}, 385, 489, 4'960'000, 10'000'000, "00:00:04", "00:00:10",
       "00:00:05:040", "Total about:6 frames.", {4'960'000}},
      {"start released at the origin is 1 microsecond", 250, {{true, -10}}, 282, 489, 1, 10'000'000, "00:00:00",
       "00:00:10", "00:00:10:000", "Total about:10 frames.", {1}},
      {"end released mid-bar", 250, {{false, -104}}, 282, 385, 0, 4'960'000, "00:00:00", "00:00:04", "00:00:04:960",
       "Total about:5 frames.", {4'960'000}},
      {"end released at the far end stays inside the clip", 250, {{false, 50}}, 282, 489, 0, 9'999'999, "00:00:00",
       "00:00:10", "00:00:10:000", "Total about:10 frames.", {9'999'999}},
      {"start dragged onto the end handle", 250, {{true, 300}}, 488, 489, 9'960'000, 10'000'000, "00:00:09",
       "00:00:10", "00:00:00:040", "Total about:1 frames.", {9'960'000}},
      // 100 frames on 207 pixels: the two last pixels both name frame 100.
      {"start next to the end on the same frame is refused and goes back", 100, {{false, 10}, {true, 206}}, 282, 489,
       0, 3'999'999, "00:00:00", "00:00:04", "00:00:04:000", "Total about:4 frames.", {3'999'999}},
      {"start refused after an earlier drag goes back to where this drag began", 100,
       {{false, 10}, {true, 60}, {true, 146}}, 342, 489, 1'160'000, 3'999'999, "00:00:01", "00:00:04", "00:00:02:840",
       "Total about:3 frames.", {3'999'999, 1'160'000}},
      {"end onto a start of the same frame is refused and goes back", 100, {{true, -5}, {false, -300}}, 282, 489, 1,
       4'000'000, "00:00:00", "00:00:04", "00:00:04:000", "Total about:4 frames.", {1}},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(c.what);
    NewWindow();
    Load(static_cast<int>(c.frameCount));
    // Drags run in order. A refused drag returns to where its own drag began, not to the load
    // position. In case seven the start goes to 342 first, then 342 + 146 = 488 is refused, and
    // the start ends at 342.
    for (const Drag& d : c.drags) testqt::DragHandle(d.startHandle ? form_->Panel1 : form_->Panel2, d.dx);
    // Every release must end the drag, whether it was accepted or refused.
    EXPECT_FALSE(form_->DragActive);
    EXPECT_EQ(form_->Panel1->x(), c.startLeft);
    EXPECT_EQ(form_->Panel2->x(), c.endLeft);
    ExpectBarBetweenHandles();
    EXPECT_EQ(form_->State.RangeStart, c.rangeStart);
    EXPECT_EQ(form_->State.RangeEnd, c.rangeEnd);
    EXPECT_EQ(StartFields(), QLatin1String(c.startFields));
    EXPECT_EQ(EndFields(), QLatin1String(c.endFields));
    EXPECT_EQ(form_->work_info->text(), QLatin1String(c.workInfo));
    EXPECT_EQ(form_->total_info->text(), QLatin1String(c.totalInfo));
    // The whole seek list is compared, so both the count and the order matter. Only accepted
    // releases add a seek.
    EXPECT_EQ(log_.seeks, c.seeks);
  }
}

TEST_F(StretchTest, ReleaseSetsThePreviewFrameAndTime) {
  Load(250);
  testqt::DragHandle(form_->Panel1, 103);
  // 124 frames × 40'000 µs = 4'960'000, the same time the start takes.
  EXPECT_EQ(form_->State.PreviewFrame, 124);
  EXPECT_EQ(form_->State.PreviewTime, 4'960'000);
  // The end moves 489 - 50 = 439, which is 157 pixels into the 207-pixel bar.
  testqt::DragHandle(form_->Panel2, -50);
  EXPECT_EQ(form_->State.PreviewFrame, 190);  // 157 / 0.828 = 189.6
  EXPECT_EQ(form_->State.PreviewTime, 7'600'000);
  // After the second release the preview follows the end handle, not the earlier start.
  EXPECT_EQ(form_->State.RangeEnd, 7'600'000);
}

// One attempt at dragging a handle. The attempt is either clamped during the drag or ignored
// entirely.
struct DragLimitCase {
  const char* what;
  bool loaded;
  bool playing;
  Qt::MouseButton button;
  bool holdDuringMoves;  // the button stays down while the mouse moves; when not, it is let go elsewhere
  bool startHandle;
  int endLeftBefore;     // where the end handle stands before the drag
  int dx;
  int leftDuringDrag;
  bool stretchChanges;
};

TEST_F(StretchTest, DragLimitsAndWhenTheHandlesStayPut) {
  const DragLimitCase cases[] = {
      {"start stops one pixel before the end handle", true, false, Qt::LeftButton, true, true, 400, 300, 399, true},
      {"start stops at the bar's origin", true, false, Qt::LeftButton, true, true, 489, -40, 282, true},
      {"end stops at the bar's end", true, false, Qt::LeftButton, true, false, 450, 100, 489, true},
      {"end stops one pixel after the start handle", true, false, Qt::LeftButton, true, false, 489, -400, 283, true},
      {"no drag while playback runs", true, true, Qt::LeftButton, true, true, 489, 50, 282, false},
      {"no drag with the right button", true, false, Qt::RightButton, true, true, 489, 50, 282, false},
      {"no drag once the left button is up", true, false, Qt::LeftButton, false, true, 489, 50, 282, false},
      {"no drag before a video is loaded", false, false, Qt::LeftButton, true, true, 489, 50, 282, false},
  };
  for (const DragLimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    NewWindow();
    if (c.loaded) Load(250);
    // The end handle is placed directly with move(), without a drag. This sets up a limit for the
    // start handle without changing the stretch or adding a seek.
    form_->Panel2->move(c.endLeftBefore, form_->Panel2->y());
    // Running playback is shown to the form by a disabled play button, as in
    // HandlesStayPutWhilePlaybackRuns.
    form_->PLAY_BUTTON->setEnabled(c.loaded && !c.playing);
    const std::int64_t startBefore = form_->State.RangeStart;
    const std::int64_t endBefore = form_->State.RangeEnd;
    // Snapshot of all six fields, so that a change to the text alone also counts as a change.
    const QString fieldsBefore = StartFields() + EndFields();
    QWidget* panel = c.startHandle ? form_->Panel1 : form_->Panel2;
    const int leftBefore = panel->x();

    // Events go to the widget lying on the handle, where a user's click would land.
    QWidget* target = testqt::WidgetOnHandle(panel);
    // Moves are given as global x coordinates, starting from the point (5, 5) inside that widget.
    const int x0 = target->mapToGlobal(QPoint(5, 5)).x();
    testqt::SendMouse(target, QEvent::MouseButtonPress, c.button, c.button, x0);
    // Four moves, each a quarter of dx. For dx 300 they are x0 + 75, + 150, + 225 and + 300.
    for (int i = 1; i <= 4; ++i) {
      testqt::SendMouse(target, QEvent::MouseMove, Qt::NoButton, c.holdDuringMoves ? Qt::MouseButtons(c.button) : Qt::NoButton,
                        x0 + c.dx * i / 4);
    }
    // Checked before the release, while the drag is still going. For example, a start at 282 moved
    // by +300 would reach 582, but it stops at 399 when the end stands at 400.
    EXPECT_EQ(panel->x(), c.stretchChanges ? c.leftDuringDrag : leftBefore);
    if (c.stretchChanges) ExpectBarBetweenHandles();
    // When the button was not held during the moves, the release is delivered to MAIN_IMAGE, away
    // from the handle.
    testqt::SendMouse(c.holdDuringMoves ? target : form_->MAIN_IMAGE, QEvent::MouseButtonRelease, c.button, Qt::NoButton,
                      x0 + c.dx);
    // DragActive is checked only for windows with a clip.
    if (c.loaded) {
      EXPECT_FALSE(form_->DragActive);
    }
    const bool changed = form_->State.RangeStart != startBefore || form_->State.RangeEnd != endBefore ||
                         StartFields() + EndFields() != fieldsBefore;
    EXPECT_EQ(changed, c.stretchChanges);
    // An accepted drag seeks exactly once, at its release.
    EXPECT_EQ(log_.seeks.size(), c.stretchChanges ? 1u : 0u);
  }
}

TEST_F(StretchTest, HandlesStayPutWhilePlaybackRuns) {
  testqt::ScriptedSource& clip = testqt::LoadFrames(*form_, log_, 250);
  bool dragged = false;
  // onDecode is called for each picture decoded during playback. Inside it both drags are tried
  // while the player runs, and the pause lets PLAY_BUTTONClick return.
  clip.onDecode = [&](int picture) {
    // The callback waits until five pictures are in, and the flag keeps the drags from being
    // repeated on later pictures.
    if (picture < 5 || dragged) return;
    dragged = true;
    EXPECT_FALSE(form_->PLAY_BUTTON->isEnabled());  // the player is running
    testqt::DragHandle(form_->Panel1, 50);
    testqt::DragHandle(form_->Panel2, -50);
    form_->PAUSE_BUTTONClick();
  };
  form_->PLAY_BUTTONClick();
  ASSERT_TRUE(dragged);
  EXPECT_TRUE(form_->PLAY_BUTTON->isEnabled());
  EXPECT_EQ(form_->Panel1->x(), 282);
  EXPECT_EQ(form_->Panel2->x(), 489);
  EXPECT_EQ(form_->State.RangeStart, 0);
  EXPECT_EQ(form_->State.RangeEnd, 10'000'000);
  EXPECT_TRUE(log_.seeks.empty());
  // Once it stopped, the same drag works.
  testqt::DragHandle(form_->Panel1, 50);
  // 282 + 50 = 332. The drag that was ignored during playback is accepted once playback has
  // stopped.
  EXPECT_EQ(form_->Panel1->x(), 332);
  EXPECT_EQ(log_.seeks.size(), 1u);
}

TEST_F(StretchTest, MouseEventsLeaveTheTimeFieldGuardAsTheyFoundIt) {
  Load(250);
  // Both values of SuppressTimeEdits are tried. Mouse moves over a button and over a handle's
  // picture must leave the guard exactly as they found it.
  for (bool guard : {true, false}) {
    SCOPED_TRACE(guard);
    form_->State.SuppressTimeEdits = guard;
    testqt::SendMouse(form_->RUN_BUTTON, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 600);
    testqt::SendMouse(testqt::HandlePicture(form_->Panel1), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 290);
    EXPECT_EQ(form_->State.SuppressTimeEdits, guard);
  }
}

// A single edit of one time field: its starting stretch, the keys typed, and the field text and
// stretch expected after the edit.
struct TypingCase {
  const char* what;
  const char* field;
  bool clearFirst;          // empty the field before typing
  const char* keys;
  std::int64_t rangeStartBefore;
  std::int64_t rangeEndBefore;
  const char* fieldAfter;
  std::int64_t rangeStart;
  std::int64_t rangeEnd;
  std::vector<std::int64_t> seeks;
};

// After every edit of two characters or more, the fields, the handles and the stretch agree:
// a time that cannot be taken is refused and the fields show the stretch again, an end past
// the clip is the clip's end.
TEST_F(StretchTest, TypedTimesMoveTheStretchAndItsHandles) {
  // In the "75" case, 75 s lies past the 10 s clip, so the edit is refused and the field goes back
  // to "02", the current start. In the "20" minutes case the end is held at the clip's 10'000'000,
  // and the minutes field then shows "00". A "-1" is kept in the field and seeks to the unchanged
  // start. A "+5" counts as 0, which is not after the start, so it is refused.
  const TypingCase cases[] = {
      {"seconds typed into the start", "SS_EDIT", false, "05", 0, 10'000'000, "05", 5'000'000, 10'000'000, {5'000'000}},
      {"a start past the clip is refused", "SS_EDIT", false, "75", 2'000'000, 10'000'000, "02", 2'000'000, 10'000'000,
       {}},
      {"an hour past the clip is refused", "SH_EDIT", false, "01", 2'000'000, 10'000'000, "00", 2'000'000, 10'000'000,
       {}},
      {"a lone digit does nothing", "SM_EDIT", true, "1", 2'000'000, 10'000'000, "1", 2'000'000, 10'000'000, {}},
      {"a start at the end is refused", "SS_EDIT", false, "04", 0, 4'000'000, "00", 0, 4'000'000, {}},
      {"a start after the end is refused", "SM_EDIT", false, "01", 3'000'000, 4'000'000, "00", 3'000'000, 4'000'000,
       {}},
      // As a signed number the minutes would make the start 2 s - 60 s.
      {"a sign counts as no number, not as minus one minute", "SM_EDIT", false, "-1", 2'000'000, 10'000'000, "-1",
       2'000'000, 10'000'000, {2'000'000}},
      {"seconds typed into the end", "ES_EDIT", false, "04", 0, 10'000'000, "04", 0, 4'000'000, {4'000'000}},
      {"an end before the start is refused", "ES_EDIT", false, "02", 3'000'000, 10'000'000, "10", 3'000'000,
       10'000'000, {}},
      {"an end at the start is refused", "ES_EDIT", false, "03", 3'000'000, 8'000'000, "08", 3'000'000, 8'000'000, {}},
      {"a signed end counts as 0 and is refused", "ES_EDIT", false, "+5", 0, 10'000'000, "10", 0, 10'000'000, {}},
      {"an end past the clip is the clip's end", "EM_EDIT", false, "20", 0, 4'000'000, "00", 0, 10'000'000,
       {10'000'000}},
      {"the clip's own length typed into the end", "ES_EDIT", false, "10", 0, 4'000'000, "10", 0, 10'000'000,
       {10'000'000}},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.what);
    NewWindow();
    Load(250);
    // The stretch, the fields and both handles are set by hand so that they agree before typing.
    // The app::range helpers are also what the results are checked against.
    form_->State.RangeStart = c.rangeStartBefore;
    form_->State.RangeEnd = c.rangeEndBefore;
    form_->WriteStartFields(c.rangeStartBefore);
    form_->WriteEndFields(c.rangeEndBefore);
    const auto leftAt = [&](std::int64_t time) {
      return app::range::HandleAtTime(time, form_->State.ClipFrameCount, form_->State.ClipFrameRate).left;
    };
    form_->Panel1->move(leftAt(c.rangeStartBefore), form_->Panel1->y());
    form_->Panel2->move(leftAt(c.rangeEndBefore), form_->Panel2->y());
    const app::range::BarSpan bar = app::range::SelectionBar(form_->Panel1->x(), form_->Panel2->x());
    form_->work_image->setGeometry(bar.left, form_->work_image->y(), bar.width, form_->work_image->height());
    auto* field = form_->findChild<QLineEdit*>(QLatin1String(c.field));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Selecting all makes the keys replace the text. With clearFirst, a Backspace empties the
    // field, so a lone digit remains.
    field->selectAll();
    if (c.clearFirst) QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QLatin1String(c.keys));
    EXPECT_EQ(field->text(), QLatin1String(c.fieldAfter));
    EXPECT_EQ(form_->State.RangeStart, c.rangeStart);
    EXPECT_EQ(form_->State.RangeEnd, c.rangeEnd);
    EXPECT_EQ(form_->Panel1->x(), leftAt(c.rangeStart));
    EXPECT_EQ(form_->Panel2->x(), leftAt(c.rangeEnd));
    ExpectBarBetweenHandles();
    EXPECT_EQ(log_.seeks, c.seeks);
    // Text of fewer than two characters is still being typed, so the agreement check is skipped.
    if (field->text().size() < 2) continue;  // still being typed
    const auto fieldsTime = [](QLineEdit* h, QLineEdit* m, QLineEdit* s) {
      return app::range::FieldsTime(app::range::FieldNumber(h->text()), app::range::FieldNumber(m->text()),
                                    app::range::FieldNumber(s->text()));
    };
    // The fields hold whole seconds, so the stretch is compared truncated to seconds. For example,
    // 4'960'000 compares as 4'000'000.
    EXPECT_EQ(fieldsTime(form_->SH_EDIT, form_->SM_EDIT, form_->SS_EDIT), c.rangeStart / 1'000'000 * 1'000'000);
    EXPECT_EQ(fieldsTime(form_->EH_EDIT, form_->EM_EDIT, form_->ES_EDIT), c.rangeEnd / 1'000'000 * 1'000'000);
  }
}

TEST_F(StretchTest, TypedStartShowsTheStretchAndSetsThePreviewFrame) {
  Load(250);
  form_->SS_EDIT->setFocus();
  form_->SS_EDIT->selectAll();
  QTest::keyClicks(form_->SS_EDIT, QStringLiteral("05"));
  EXPECT_EQ(form_->State.PreviewTime, 5'000'000);
  // 5'000'000 / 40'000 = frame 125.
  EXPECT_EQ(form_->State.PreviewFrame, 125);
  EXPECT_EQ(form_->work_info->text(), QStringLiteral("00:00:05:000"));
  EXPECT_EQ(form_->total_info->text(), QStringLiteral("Total about:5 frames."));  // 5, 6 .. 9 s
}

// Without a video, typing leaves the start at 0 and the total label at its single space. Once a
// clip is loaded, the program's own writes to the fields change neither the stretch nor the guard.
TEST_F(StretchTest, TimeFieldsDoNothingWithoutAVideoOrWhileTheProgramWritesThem) {
  // No video.
  form_->SS_EDIT->setFocus();
  form_->SS_EDIT->selectAll();
  QTest::keyClicks(form_->SS_EDIT, QStringLiteral("05"));
  EXPECT_EQ(form_->State.RangeStart, 0);
  EXPECT_EQ(form_->total_info->text(), QStringLiteral(" "));
  // The program's own writes.
  Load(250);
  form_->WriteStartFields(7'000'000);
  form_->WriteEndFields(8'000'000);
  EXPECT_EQ(form_->SS_EDIT->text(), QStringLiteral("07"));
  EXPECT_EQ(form_->ES_EDIT->text(), QStringLiteral("08"));
  EXPECT_EQ(form_->State.RangeStart, 0);
  EXPECT_EQ(form_->State.RangeEnd, 10'000'000);
  EXPECT_FALSE(form_->State.SuppressTimeEdits);
}

// For the mp4 clip the stream's own 4 s duration limits the start. For the Matroska clip the
// stream reports no duration, so the check falls back to the clip's duration, and 2 s is accepted.
TEST_F(StretchTest, TypedTimesAreCheckedAgainstTheClipWhenTheVideoStreamHasNoDuration) {
  struct Case {
    const char* what;
    std::string clip;
    bool streamHasDuration;
    const char* fieldAfter;
    std::int64_t rangeStart;
  };
  const Case cases[] = {
      {"mp4: the stream's own duration", testqt::ShortClip(), true, "00", 0},
      {"Matroska: the clip's duration", testqt::MatroskaClip(), false, "02", 2'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewWindow();
    form_->OpenVideoFile(QString::fromStdString(c.clip));
    ASSERT_EQ(form_->State.ClipFrameCount, 100);
    // No confirmation dialog may be raised while the file opens.
    ASSERT_TRUE(dialogs_.sure.empty());
    video::TVideoStreamInfo stream;
    ASSERT_TRUE(form_->Player.FAVProbe->GetVideoStreamInfo(stream));
    // On failure the reported duration is printed next to the message.
    EXPECT_EQ(stream.DurationMicroseconds > 0, c.streamHasDuration) << stream.DurationMicroseconds;
    // mp4: 5 s is past the 4 s stream and is refused; Matroska: 2 s lies inside the clip.
    form_->SS_EDIT->setFocus();
    form_->SS_EDIT->selectAll();
    QTest::keyClicks(form_->SS_EDIT, QLatin1String(c.streamHasDuration ? "05" : "02"));
    EXPECT_EQ(form_->SS_EDIT->text(), QLatin1String(c.fieldAfter));
    EXPECT_EQ(form_->State.RangeStart, c.rangeStart);
  }
}

// A single click on Start or End, with the preview standing at a chosen place.
struct ButtonCase {
  const char* what;
  bool startButton;
  bool timesKnown;               // else every picture of the clip comes without a time
  std::int64_t standAt;          // where the preview is sent first; -1: it stays on the first picture
  std::int64_t estimated;        // EstimatedPosition set before the click
  std::int64_t rangeStartBefore;
  std::int64_t rangeEndBefore;
  std::int64_t rangeStart;       // kHere: the preview's position
  std::int64_t rangeEnd;         // kHere: the preview's position
  const char* endFields;
};

// kHere is a marker distinct from -1 (used by standAt) and from any real time. It means "the
// preview's position".
constexpr std::int64_t kHere = -2;

TEST_F(StretchTest, StartAndEndButtonsTakeThePreviewPosition) {
  const ButtonCase cases[] = {
      {"Start takes the position", true, true, 1'200'000, 0, 0, 4'000'000, kHere, 4'000'000, "00:00:04"},
      {"End takes the position and writes the end fields", false, true, 3'000'000, 0, 0, 4'000'000, 0, kHere,
       "00:00:03"},
      {"Start at or after the end does nothing", true, true, 2'400'000, 0, 0, 2'000'000, 0, 2'000'000, "00:00:02"},
      {"End at or before the start does nothing", false, true, 1'000'000, 0, 1'500'000, 4'000'000, 1'500'000,
       4'000'000, "00:00:04"},
      {"a picture at time 0 stands for the estimated position", true, true, -1, 800'000, 0, 4'000'000, kHere,
       4'000'000, "00:00:04"},
      {"Start without a picture time does nothing", true, false, -1, 0, 0, 4'000'000, 0, 4'000'000, "00:00:04"},
      {"End without a picture time does nothing", false, false, -1, 0, 0, 4'000'000, 0, 4'000'000, "00:00:04"},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.what);
    NewWindow();
    // Either every picture gets its time at 25 per second, or every one of the 100 pictures
    // carries platform::NoTimestamp.
    testqt::LoadScripted(*form_, log_,
                         c.timesKnown ? testqt::ScriptedSource::Times(100, 25)
                                      : std::vector<std::int64_t>(100, platform::NoTimestamp));
    ASSERT_EQ(form_->State.ClipFrameCount, 100);
    if (c.standAt >= 0) {
      ASSERT_TRUE(form_->Player.SeekAndShow(c.standAt));
    }
    form_->State.EstimatedPosition = c.estimated;
    form_->State.RangeStart = c.rangeStartBefore;
    form_->State.RangeEnd = c.rangeEndBefore;
    form_->WriteStartFields(0);
    form_->WriteEndFields(c.rangeEndBefore);
    const std::int64_t frameTime = form_->Player.Source()->FrameTime();
    // The expected position is the picture's time, or EstimatedPosition when that time is 0. A
    // preview left on the first picture at time 0 with an estimate of 800'000 therefore takes
    // 800'000.
    const std::int64_t here = frameTime == 0 ? c.estimated : frameTime;
    if (c.standAt >= 0) {
      // A seek shows a picture at or after the requested time, never before it.
      ASSERT_GE(here, c.standAt);
    }
    const int startLeft = form_->Panel1->x();
    const int endLeft = form_->Panel2->x();
    // The seeks from SeekAndShow are cleared, so only seeks made by the click would be counted.
    log_.seeks.clear();

    QTest::mouseClick(c.startButton ? form_->SpeedButton1 : form_->SpeedButton2, Qt::LeftButton);

    // PreviewTime is expected to equal here in every case, including those where the stretch stays
    // as it was.
    EXPECT_EQ(form_->State.PreviewTime, here);
    const std::int64_t start = c.rangeStart == kHere ? here : c.rangeStart;
    const std::int64_t end = c.rangeEnd == kHere ? here : c.rangeEnd;
    EXPECT_EQ(form_->State.RangeStart, start);
    EXPECT_EQ(form_->State.RangeEnd, end);
    const bool startMoved = c.rangeStart == kHere;
    const bool endMoved = c.rangeEnd == kHere;
    // A handle moves only when its side of the stretch takes the position, and it moves to
    // HandleAtTime(here, 100, 25).
    EXPECT_EQ(form_->Panel1->x(), startMoved ? app::range::HandleAtTime(here, 100, 25).left : startLeft);
    EXPECT_EQ(form_->Panel2->x(), endMoved ? app::range::HandleAtTime(here, 100, 25).left : endLeft);
    if (startMoved || endMoved) {
      EXPECT_EQ(form_->State.PreviewFrame, app::range::FrameAtTime(here, 25));
      // The work label shows the new length, end - start, in the long form.
      EXPECT_EQ(form_->work_info->text(), QString::fromStdString(output::FormatLongTime(end - start)));
      ExpectBarBetweenHandles();
    }
    EXPECT_EQ(StartFields(), QStringLiteral("00:00:00"));  // Start never rewrites them
    EXPECT_EQ(EndFields(), QLatin1String(c.endFields));
    EXPECT_TRUE(log_.seeks.empty());  // the buttons take the position the preview already shows
  }
}

// The short form rounds to whole seconds: 59'999'600 µs becomes 00:01:00. Per the comments on the
// cases, half-millisecond ties go to the even millisecond. Hours do not wrap at a day.
TEST_F(StretchTest, FieldsShowTimesInTheShortForm) {
  struct Case {
    std::int64_t time;
    const char* fields;
  };
  const Case cases[] = {
      {0, "00:00:00"},
      {83'456'789, "00:01:23"},
      {10'000'000, "00:00:10"},
      {59'999'600, "00:01:00"},                // rounds to 60.000 s
      {3'599'999'500, "01:00:00"},             // 3599999.5 ms rounds to the even 3600000
      {3'599'998'500, "00:59:59"},             // 3599998.5 ms rounds to the even 3599998
      {25LL * 3600 * 1'000'000, "25:00:00"},   // hours past a day
      {99LL * 3600 * 1'000'000 + 61'000'000, "99:01:01"},
  };
  // One load serves every case, since each write overwrites the fields, and the stretch is checked
  // to stay 0 to 10'000'000 throughout.
  Load(250);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    form_->WriteStartFields(c.time);
    form_->WriteEndFields(c.time);
    EXPECT_EQ(StartFields(), QLatin1String(c.fields));
    EXPECT_EQ(EndFields(), QLatin1String(c.fields));
    EXPECT_EQ(form_->State.RangeStart, 0);  // the program's own writes change no stretch
    EXPECT_EQ(form_->State.RangeEnd, 10'000'000);
  }
}

// ApplyStretch turns the stretch into seconds and a count of roughly seconds × IPS. For example,
// 1.5 s at 1 per second gives 2, and 10 s at 0.1 gives 1. The count is held at the 32-bit limit,
// while the total shown is bounded by the 250 loaded pictures.
TEST_F(StretchTest, AppliedStretchShowsItsLengthAndEstimate) {
  struct Case {
    std::int64_t start;
    std::int64_t end;
    double ips;
    double seconds;
    std::int32_t count;
    const char* work;
    const char* total;
  };
  const Case cases[] = {
      // The estimate counts the pictures of the loaded 10 s at 25 per second (the last at 9.96 s).
      {0, 10'000'000, 1.0, 10.0, 10, "00:00:10:000", "Total about:10 frames."},
      {0, 0, 1.0, 0.0, 0, "00:00:00:000", "Total about:1 frames."},
      {2'000'000, 3'500'000, 1.0, 1.5, 2, "00:00:01:500", "Total about:2 frames."},   // 1.5 -> 2
      {0, 10'000'000, 0.1, 10.0, 1, "00:00:10:000", "Total about:1 frames."},
      {12'000'000, 14'000'000, 5.0, 2.0, 10, "00:00:02:000", "Total about:0 frames."},  // past the clip
      {0, 3'600'000'000, 10000.0, 3600.0, 36'000'000, "01:00:00:000", "Total about:250 frames."},
      // Far too long for a 32-bit count: the count is held at the limit.
      {0, 1'000'000'000'000, 10000.0, 1'000'000.0, 2'147'483'647, "277:46:40:000", "Total about:250 frames."},
  };
  Load(250);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    form_->State.RangeStart = c.start;
    form_->State.RangeEnd = c.end;
    form_->IPS->setValue(c.ips);
    // The stretch and IPS are set directly, so ApplyStretch is the only step that fills the
    // seconds, the count and both labels.
    form_->ApplyStretch();
    EXPECT_DOUBLE_EQ(form_->State.RangeSeconds, c.seconds);
    EXPECT_EQ(form_->State.RangeFrameCount, c.count);
    EXPECT_EQ(form_->work_info->text(), QLatin1String(c.work));
    EXPECT_EQ(form_->total_info->text(), QLatin1String(c.total));
  }
}

TEST_F(StretchTest, ClosedWindowNoLongerWatchesTheHandles) {
  Load(250);
  // The window is closed, not destroyed: form_ still owns it, so its handles can still be dragged.
  form_->close();
  testqt::DragHandle(form_->Panel1, 60);
  // After close a drag neither moves the start handle from 282 nor changes the stretch.
  EXPECT_EQ(form_->Panel1->x(), 282);
  EXPECT_EQ(form_->State.RangeStart, 0);
}

}  // namespace
