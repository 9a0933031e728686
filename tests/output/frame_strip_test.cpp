/*
 * Tests the frame strip: a list of entries whose Included flags form one run, described by
 * StripCounters, which the eight strip buttons grow or shrink at either end, and a preview that
 * steps through that run tick by tick. Lists come either from ListWithRun, which sets flags and
 * counters directly, or from ExtractFrames on a fake 25 fps source. ExpectConsistent runs after
 * every change to check that flags, counters and StripWidth still agree. Further tests cover
 * refused presses and their messages, clamping stale counters, preview pass limits and turning the
 * delay text into an interval.
 */
#include "output/frame_strip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <random>
#include <vector>

#include "fake_frame_source.h"
#include "output/extraction.h"
#include "output/generation.h"

namespace output {
namespace {

// One second in platform::Microseconds.
constexpr platform::Microseconds kSecond = 1'000'000;

// A list of `count` entries whose included run is [first, last] (last < first: none).
FrameList ListWithRun(int count, std::int64_t first, std::int64_t last, StripCounters& counters) {
  FrameList frames(static_cast<std::size_t>(count));
  // For last < first no flag is set, e.g. count 3, first 3, last 2 gives an empty run with
  // IncludedCount 0.
  for (std::int64_t i = 0; i < count; ++i) frames[static_cast<std::size_t>(i)].Included = i >= first && i <= last;
  counters.LeadingExcluded = first;
  counters.LastIncluded = last;
  counters.LastIndex = count - 1;
  // Counted from the flags just set, so it equals last - first + 1 for a run and 0 for none.
  counters.IncludedCount = CountIncluded(frames);
  return frames;
}

// The strip of the worked example: 66 entries collected, 25 .. 35 included.
FrameList WorkedExample(StripCounters& counters) {
  // 25 fps for 1000 frames, a 40 s clip; with the stretch at 12 .. 14 s and 5 images per second,
  // the 25 excluded leading entries match the 5 s pre-roll at 5 per second.
  output::testing::FakeFrameSource source(25, 40 * 25);
  FrameList frames;
  ExtractionSettings s;
  s.RangeStart = 12 * kSecond;
  s.RangeEnd = 14 * kSecond;
  s.ClipFrameRate = 25;
  s.IPS = 5;
  // No cancellation and silent events, so the extraction runs to its end and only its counters are
  // kept.
  ConversionEvents quiet;
  std::atomic<bool> cancel{false};
  counters = ExtractFrames(source, s, frames, quiet, cancel).Counters;
  return frames;
}

// Checks that the flags and the counters describe one run [LeadingExcluded, LastIncluded].
void ExpectConsistent(const FrameList& frames, const StripCounters& c) {
  // The run may be empty: LastIncluded may sit one below LeadingExcluded, and LeadingExcluded may
  // equal the count.
  const auto count = static_cast<std::int64_t>(frames.size());
  EXPECT_EQ(c.LastIndex, count - 1);
  EXPECT_GE(c.LeadingExcluded, 0);
  EXPECT_LE(c.LeadingExcluded, count);
  EXPECT_LE(c.LastIncluded, c.LastIndex);
  EXPECT_GE(c.LastIncluded, c.LeadingExcluded - 1);
  for (std::int64_t i = 0; i < count; ++i)
    EXPECT_EQ(frames[static_cast<std::size_t>(i)].Included, i >= c.LeadingExcluded && i <= c.LastIncluded) << "entry " << i;
  EXPECT_EQ(c.IncludedCount, c.LastIncluded - c.LeadingExcluded + 1);
  EXPECT_EQ(c.IncludedCount, CountIncluded(frames));
  // Each included entry adds 100 to the strip width.
  EXPECT_EQ(StripWidth(c), static_cast<std::int64_t>(CountIncluded(frames)) * 100);
}

// The counters and message expected right after one press.
struct PressRow {
  StripButton button;
  std::int64_t leading, last;
  std::int32_t total;
  StripMessage message;
};

TEST(FrameStrip, WorkedExampleCountersAfterEachButton) {
  using B = StripButton;
  using M = StripMessage;
  // Rows apply in order to the same strip, each starting from the state the row before left.
  // Tracing one: with 25 .. 35 (11 included), RemoveTenAtEnd removes nine, leaving 25 .. 26.
  const PressRow rows[] = {
      {B::AddOneAtStart, 24, 35, 12, M::None},
      {B::AddTenAtStart, 14, 35, 22, M::None},
      {B::RemoveTenAtStart, 24, 35, 12, M::None},   // d = 21: ten go
      {B::RemoveOneAtStart, 25, 35, 11, M::None},
      {B::RemoveTenAtEnd, 25, 26, 2, M::None},      // d = 10: nine go, two stay
      {B::RemoveOneAtEnd, 25, 26, 2, M::RemovingRefused},
      {B::RemoveOneAtStart, 25, 26, 2, M::RemovingRefused},
      {B::RemoveTenAtStart, 25, 26, 2, M::RemovingRefused},
      {B::RemoveTenAtEnd, 25, 26, 2, M::RemovingRefused},
      {B::AddTenAtEnd, 25, 36, 12, M::None},
      {B::RemoveOneAtEnd, 25, 35, 11, M::None},
      {B::AddOneAtEnd, 25, 36, 12, M::None},
      {B::AddTenAtEnd, 25, 46, 22, M::None},
      {B::AddTenAtEnd, 25, 56, 32, M::None},
      {B::AddTenAtEnd, 25, 65, 41, M::None},        // only nine were left
      {B::AddOneAtEnd, 25, 65, 41, M::AddingRefused},
      {B::AddTenAtEnd, 25, 65, 41, M::AddingRefused},
      {B::AddTenAtStart, 15, 65, 51, M::None},
      {B::AddTenAtStart, 5, 65, 61, M::None},
      {B::AddTenAtStart, 0, 65, 66, M::None},       // only five were left
      {B::AddOneAtStart, 0, 65, 66, M::AddingRefused},
      {B::AddTenAtStart, 0, 65, 66, M::AddingRefused},
      {B::RemoveTenAtStart, 10, 65, 56, M::None},
      {B::RemoveTenAtEnd, 10, 55, 46, M::None},
  };
  StripCounters c;
  FrameList frames = WorkedExample(c);
  ASSERT_EQ(frames.size(), 66u);
  ASSERT_EQ(c.LeadingExcluded, 25);
  ASSERT_EQ(c.LastIncluded, 35);
  ASSERT_EQ(c.IncludedCount, 11);
  int step = 0;
  for (const PressRow& row : rows) {
    SCOPED_TRACE(step++);
    const StripCounters before = c;
    // The press changes both the flags and the counters in place.
    const StripChange change = PressStripButton(row.button, frames, c);
    EXPECT_EQ(c.LeadingExcluded, row.leading);
    EXPECT_EQ(c.LastIncluded, row.last);
    EXPECT_EQ(c.IncludedCount, row.total);
    EXPECT_EQ(change.Message, row.message);
    // A press changes the strip exactly when it gives no message; ScrollToEnd follows the button's
    // end even when the press is refused.
    EXPECT_EQ(change.Changed, row.message == M::None);
    EXPECT_EQ(change.ScrollToEnd, IsEndButton(row.button));
    // A refused press must leave both ends of the run where they were.
    if (!change.Changed) {
      EXPECT_EQ(c.LeadingExcluded, before.LeadingExcluded);
      EXPECT_EQ(c.LastIncluded, before.LastIncluded);
    }
    ExpectConsistent(frames, c);
  }
}

// Which presses end with the common refresh and which pause the preview around the change.
TEST(FrameStrip, RefreshAndPreviewPauseByButton) {
  struct Row {
    StripButton button;
    // Only the one-frame add buttons neither refresh nor pause when refused.
    bool refusedRefresh;  // refresh when the press is refused
    bool pauses;
  };
  const Row rows[] = {
      {StripButton::AddOneAtStart, false, false},   {StripButton::AddOneAtEnd, false, false},
      {StripButton::RemoveOneAtStart, true, true},  {StripButton::RemoveOneAtEnd, true, true},
      {StripButton::AddTenAtStart, true, true},     {StripButton::AddTenAtEnd, true, true},
      {StripButton::RemoveTenAtStart, true, true},  {StripButton::RemoveTenAtEnd, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.button));
    // Two frames, nothing excluded: every press is refused.
    StripCounters c;
    // Both entries included: nothing is left to add at either end, and removing would go below two
    // frames, so every button is refused.
    FrameList frames = ListWithRun(2, 0, 1, c);
    const StripChange refused = PressStripButton(row.button, frames, c);
    EXPECT_FALSE(refused.Changed);
    EXPECT_NE(refused.Message, StripMessage::None);
    EXPECT_EQ(refused.Refresh, row.refusedRefresh);
    EXPECT_EQ(refused.PausesPreview, row.pauses);
    // Twenty frames with 3 .. 16 included: every press succeeds.
    frames = ListWithRun(20, 3, 16, c);
    const StripChange done = PressStripButton(row.button, frames, c);
    EXPECT_TRUE(done.Changed);
    EXPECT_TRUE(done.Refresh);
    EXPECT_EQ(done.PausesPreview, row.pauses);
    ExpectConsistent(frames, c);
  }
}

TEST(FrameStrip, RemoveTenKeepsTwo) {
  struct Row {
    std::int64_t included;
    std::int32_t after;
    bool refused;
  };
  // Included count before and after one RemoveTen press: it removes at most ten and never goes
  // below two, so 13 drops to 3, 12 and 3 drop to 2, and 2 is refused.
  const Row rows[] = {{2, 2, true}, {3, 2, false}, {11, 2, false}, {12, 2, false}, {13, 3, false}, {30, 20, false}};
  for (StripButton button : {StripButton::RemoveTenAtStart, StripButton::RemoveTenAtEnd}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.included);
      StripCounters c;
      // The run starts at entry 4 of 40, leaving excluded entries on both sides of it.
      FrameList frames = ListWithRun(40, 4, 4 + row.included - 1, c);
      const StripChange change = PressStripButton(button, frames, c);
      EXPECT_EQ(c.IncludedCount, row.after);
      EXPECT_EQ(change.Message, row.refused ? StripMessage::RemovingRefused : StripMessage::None);
      ExpectConsistent(frames, c);
    }
  }
}

TEST(FrameStrip, AddTenWithFourExcludedLeadingFramesAddsFour) {
  StripCounters c;
  // Run 4 .. 8 with four excluded entries before it: AddTenAtStart can add only those four, giving
  // 9 included and 400 more width.
  FrameList frames = ListWithRun(12, 4, 8, c);
  const std::int64_t widthBefore = StripWidth(c);
  PressStripButton(StripButton::AddTenAtStart, frames, c);
  EXPECT_EQ(c.IncludedCount, 9);
  EXPECT_EQ(StripWidth(c) - widthBefore, 400);
  ExpectConsistent(frames, c);
}

TEST(FrameStrip, MessagesAreTheProgramsTexts) {
  // The texts must match exactly, the carriage return included.
  EXPECT_EQ(StripMessageText(StripMessage::AddingRefused),
            "You can not keep adding frames. If you want to add more frames, \r"
            "please back to main interface to set time length.");
  EXPECT_EQ(StripMessageText(StripMessage::RemovingRefused), "You can not delete the last two frames.");
  EXPECT_EQ(StripMessageText(StripMessage::None), "");
}

// Counters from an extraction that ended early must never send a button past the list.
TEST(FrameStrip, ExtractionsThatEndEarlyLeaveCountersInsideTheList) {
  struct Row {
    const char* what;
    int clipFrames;
    double start, end;
  };
  // Extractions that end inside or just after the pre-roll, decode nothing, or have a stretch of
  // zero length.
  const Row rows[] = {
      {"video ends inside the pre-roll", 40, 12, 14},     // seek to 7 s: nothing left to decode
      {"video ends one frame into the pre-roll", 176, 12, 14},
      {"video ends just after the pre-roll", 180, 3.4, 6},
      {"nothing decodable", 0, 12, 14},
      {"empty stretch", 1000, 10, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    output::testing::FakeFrameSource source(25, row.clipFrames);
    FrameList frames;
    ExtractionSettings s;
    s.RangeStart = static_cast<platform::Microseconds>(row.start * kSecond);
    s.RangeEnd = static_cast<platform::Microseconds>(row.end * kSecond);
    s.ClipFrameRate = 25;
    s.IPS = 5;
    ConversionEvents quiet;
    std::atomic<bool> cancel{false};
    // The counters come straight from ExtractFrames, without any clamping here.
    StripCounters c = ExtractFrames(source, s, frames, quiet, cancel).Counters;
    ExpectConsistent(frames, c);
    // Adding at the start walks back over existing entries only, then refuses.
    for (std::size_t press = 0; press <= frames.size() + 1; ++press) {
      PressStripButton(StripButton::AddOneAtStart, frames, c);
      ExpectConsistent(frames, c);
    }
    EXPECT_EQ(c.LeadingExcluded, 0);
    EXPECT_EQ(PressStripButton(StripButton::AddOneAtStart, frames, c).Message,
              StripMessage::AddingRefused);
  }
}

TEST(FrameStrip, ClampBringsStaleCountersIntoTheList) {
  struct Row {
    int count;
    StripCounters in;
    std::int64_t leading, last;
  };
  // The first two initializers are LeadingExcluded and LastIncluded, as the expected columns show.
  // LeadingExcluded ends in [0, count] and LastIncluded in [LeadingExcluded - 1, count - 1].
  const Row rows[] = {
      {5, {9, 4, 4, 0}, 5, 4},     // pre-roll longer than the list
      {5, {-3, 2, 4, 3}, 0, 2},
      {5, {1, 9, 9, 9}, 1, 4},
      {0, {25, -1, -1, 0}, 0, -1},
      {6, {3, 0, 5, 0}, 3, 2},     // end before the start: no run
  };
  for (const Row& row : rows) {
    // Every flag starts set, so ExpectConsistent passes only if the clamp also clears the flags
    // outside the clamped run, e.g. all six in the last row.
    FrameList frames = output::testing::AllIncluded(row.count);
    StripCounters c = row.in;
    ClampStripCounters(frames, c);
    EXPECT_EQ(c.LeadingExcluded, row.leading);
    EXPECT_EQ(c.LastIncluded, row.last);
    ExpectConsistent(frames, c);
  }
}

// 300 presses in a seeded random order over strips of many shapes keep the run whole, the
// counters and the strip width in step, and never fewer than two frames once there were two.
TEST(FrameStrip, RandomPressesKeepTheInvariants) {
  // A fixed seed makes every run of the test press the same buttons, so a failure repeats.
  std::mt19937 random(20261217);
  for (int round = 0; round < 20; ++round) {
    const int count = std::uniform_int_distribution<int>(0, 45)(random);
    // first lies in [0, count] and last in [first - 1, count - 1], so empty runs and empty lists
    // are drawn too.
    const std::int64_t first = std::uniform_int_distribution<std::int64_t>(0, count)(random);
    const std::int64_t last = std::uniform_int_distribution<std::int64_t>(first - 1, count - 1)(random);
    StripCounters c;
    FrameList frames = ListWithRun(count, first, last, c);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << count << " entries, run " << first << ".." << last);
    for (int press = 0; press < 300; ++press) {
      // Any of the kStripButtonCount buttons, picked through their enum values from 0.
      const auto button = static_cast<StripButton>(std::uniform_int_distribution<int>(0, kStripButtonCount - 1)(random));
      const StripCounters before = c;
      const std::vector<FrameEntry> flagsBefore = frames;
      const StripChange change = PressStripButton(button, frames, c);
      ExpectConsistent(frames, c);
      // The two-frame floor holds only once two frames are included; a smaller run may stay
      // smaller.
      if (before.IncludedCount >= 2) {
        EXPECT_GE(c.IncludedCount, 2);
      }
      if (!change.Changed) {
        EXPECT_NE(change.Message, StripMessage::None);
        EXPECT_EQ(c.IncludedCount, before.IncludedCount);
        for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].Included, flagsBefore[i].Included);
      } else {
        EXPECT_EQ(change.Message, StripMessage::None);
        EXPECT_NE(c.IncludedCount, before.IncludedCount);
      }
      // Stops at the first failure so one broken step does not repeat through the remaining
      // presses.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The frames the preview draws, tick by tick; -1 for a tick that draws nothing, -2 for a wrap.
std::vector<int> PreviewTicks(const FrameList& frames, CycleItem cycle, int ticks, PreviewState& state,
                              int* stoppedAt = nullptr) {
  // Ticks stop early when a step reports Stopped, and stoppedAt receives that tick's number.
  std::vector<int> seen;
  for (int t = 0; t < ticks; ++t) {
    const PreviewStep step = StepPreview(frames, cycle, state);
    // A wrap is recorded as -2 even when the step also names a frame.
    seen.push_back(step.Wrapped ? -2 : step.Draw ? static_cast<int>(*step.Draw) : -1);
    if (step.Stopped) {
      if (stoppedAt) *stoppedAt = t;
      break;
    }
  }
  return seen;
}

TEST(FramePreview, FrameSequencePassesOverTheFirstIncludedFrame) {
  struct Row {
    const char* what;
    int count;
    std::int64_t first, last;
    std::vector<int> expected;
  };
  // The first included entry of the run is never drawn: run 1 .. 3 draws 2 and 3, and a one-entry
  // run draws nothing.
  const Row rows[] = {
      {"all included", 3, 0, 2, {1, 2, -2, 1, 2, -2, 1}},
      {"excluded on both sides", 6, 1, 3, {2, 3, -1, -2, 2, 3, -1, -2}},
      {"two frames", 2, 0, 1, {1, -2, 1, -2}},
      {"one frame", 4, 2, 2, {-1, -2, -1, -2}},
      {"nothing included", 3, 3, 2, {-2, -2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StripCounters c;
    const FrameList frames = ListWithRun(row.count, row.first, row.last, c);
    PreviewState state;
    EXPECT_EQ(PreviewTicks(frames, CycleItem::AlwaysCycling, static_cast<int>(row.expected.size()), state),
              row.expected);
  }
}

TEST(FramePreview, PassLimitStopsThePreview) {
  struct Row {
    CycleItem cycle;
    int passes;  // 0: never stops
  };
  const Row rows[] = {{CycleItem::AlwaysCycling, 0}, {CycleItem::FiveTimes, 5}, {CycleItem::TwoTimes, 2},
                      {CycleItem::OneTime, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.cycle));
    StripCounters c;
    const FrameList frames = ListWithRun(5, 1, 3, c);  // a pass is 4 ticks: 2, 3, nothing, wrap
    PreviewState state;
    int stoppedAt = -1;
    PreviewTicks(frames, row.cycle, 100, state, &stoppedAt);
    // The preview stops on the last tick of its final pass: TwoTimes gives 2 * 4 - 1, tick 7.
    EXPECT_EQ(stoppedAt, row.passes == 0 ? -1 : row.passes * 4 - 1);
    EXPECT_EQ(state.PreviewPasses, 0);  // reset on stopping; never counted when cycling
    EXPECT_EQ(PreviewPassLimit(row.cycle), row.passes);
  }
}

TEST(FramePreview, EmptyListAndStaleIndexAreHarmless) {
  PreviewState state{7, 0};
  // With an empty list a step draws nothing and reports no wrap.
  const PreviewStep none = StepPreview(FrameList{}, CycleItem::AlwaysCycling, state);
  EXPECT_FALSE(none.Draw.has_value());
  EXPECT_FALSE(none.Wrapped);
  StripCounters c;
  const FrameList frames = ListWithRun(3, 0, 2, c);
  state.PreviewIndex = 40;  // left from a longer list
  // An index past the end of the list wraps back to 0 instead of reading beyond the list.
  const PreviewStep step = StepPreview(frames, CycleItem::AlwaysCycling, state);
  EXPECT_TRUE(step.Wrapped);
  EXPECT_EQ(state.PreviewIndex, 0);
}

TEST(FramePreview, IntervalFromTheDelayText) {
  struct Row {
    const char* text;
    int ms;
  };
  // The text is seconds, times 1000 for milliseconds, never under 30 ms; empty or unparsable text
  // gives 50, and values beyond INT_MAX ms are capped there.
  const Row rows[] = {
      {"0.1", 100},  {"0.05", 50},  {"0", 30},      {"0.01", 30},   {"0.029", 30}, {"0.031", 31},
      {"", 50},      {"1.2.3", 50}, {"No", 50},     {"2", 2000},    {".5", 500},   {"0.0125", 30},
      {"99999999999", INT_MAX},     {"2147483.647", INT_MAX},       {"2147483.646", 2147483646},
  };
  for (const Row& row : rows) EXPECT_EQ(PreviewIntervalMs(row.text), row.ms) << row.text;
}

}  // namespace
}  // namespace output
