#include "output/frame_stepping.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_frame_source.h"

namespace output {
namespace {

constexpr platform::Microseconds kSecond = 1'000'000;

// The decoded-frame numbers (0-based, counted from the seek) that the stepper keeps among
// the first `decoded` frames of a source that gives no picture times.
std::vector<int> KeptFrames(const SteppingPlan& plan, int decoded) {
  StretchStepper stepper(plan);
  std::vector<int> kept;
  for (int frame = 0; frame < decoded; ++frame)
    if (stepper.Next(platform::NoTimestamp) == StretchStepper::Verdict::Keep) kept.push_back(frame);
  return kept;
}

// A stretch from the start of the clip at `fps` and `ips`.
SteppingPlan FromTheStart(double fps, double ips) { return PlanStepping(0, 3600 * kSecond, fps, ips); }

TEST(FrameStepping, WorkedExampleOfTwentyFiveFramesFivePerSecond) {
  const SteppingPlan plan = PlanStepping(12 * kSecond, 14 * kSecond, 25, 5);
  EXPECT_FLOAT_EQ(plan.SampleStep, 5.0f);
  EXPECT_EQ(plan.PrerollSeconds, 5);
  EXPECT_EQ(plan.SeekTarget, 7 * kSecond);
  EXPECT_EQ(plan.RangeFrameCount, 50);
  EXPECT_DOUBLE_EQ(plan.RangeSeconds, 2.0);
  const std::vector<int> kept = KeptFrames(plan, 31);
  EXPECT_EQ(kept, (std::vector<int>{0, 5, 10, 15, 20, 25, 30}));
}

TEST(FrameStepping, HalfFrameStepAlternatesGapsOfThirteenAndTwelve) {
  const float step = ComputeSampleStep(25, 2);
  EXPECT_FLOAT_EQ(step, 12.5f);
  const std::vector<int> kept = KeptFrames(FromTheStart(25, 2), 110);
  ASSERT_GE(kept.size(), 8u);
  for (std::size_t i = 1; i < kept.size(); ++i)
    EXPECT_EQ(kept[i] - kept[i - 1], i % 2 == 1 ? 13 : 12) << "gap " << i;
}

TEST(FrameStepping, RatesAtOrAboveTheFrameRateKeepEveryFrame) {
  for (double ips : {25.0, 30.0, 1000.0}) {
    EXPECT_FLOAT_EQ(ComputeSampleStep(25, ips), 1.0f) << ips;
    const std::vector<int> kept = KeptFrames(FromTheStart(25, ips), 40);
    EXPECT_EQ(kept.size(), 40u) << ips;
  }
}

TEST(FrameStepping, ThirdsNeverDriftOverALongStretch) {
  // 25 / 3 is not exact in single precision; over many frames the count kept must still
  // follow one in every 8.33 frames.
  const std::vector<int> kept = KeptFrames(FromTheStart(25, 3), 25 * 60);
  EXPECT_NEAR(static_cast<double>(kept.size()), 180.0, 1.0);
  for (std::size_t i = 1; i < kept.size(); ++i) {
    const int gap = kept[i] - kept[i - 1];
    EXPECT_TRUE(gap == 8 || gap == 9) << "gap " << gap << " at " << i;
  }
}

struct PrerollCase {
  platform::Microseconds rangeStart;
  double prerollSeconds;
  platform::Microseconds seekTarget;
};

class PrerollTest : public ::testing::TestWithParam<PrerollCase> {};

TEST_P(PrerollTest, PrerollAndSeekTarget) {
  const PrerollCase& c = GetParam();
  const SteppingPlan plan = PlanStepping(c.rangeStart, c.rangeStart + 2 * kSecond, 25, 5);
  EXPECT_DOUBLE_EQ(plan.PrerollSeconds, c.prerollSeconds);
  EXPECT_EQ(plan.SeekTarget, c.seekTarget);
}

INSTANTIATE_TEST_SUITE_P(Starts, PrerollTest,
                         // Under 5 s the pre-roll is the exact start, never rounded to whole seconds.
                         ::testing::Values(PrerollCase{0, 0, 0}, PrerollCase{3'400'000, 3.4, 0},
                                           PrerollCase{2'500'000, 2.5, 0}, PrerollCase{400'000, 0.4, 0},
                                           PrerollCase{3'500'000, 3.5, 0}, PrerollCase{5 * kSecond, 5, 0},
                                           PrerollCase{5 * kSecond + 1, 5, 1},
                                           PrerollCase{12 * kSecond, 5, 7 * kSecond}));

TEST(FrameStepping, RangeFrameCountRoundsHalvesToEven) {
  // 25 fps over 0.5 s... and 0.1 s: 2.5 frames rounds to 2, 12.5 to 12.
  EXPECT_EQ(PlanStepping(0, 100'000, 25, 1).RangeFrameCount, 2);
  EXPECT_EQ(PlanStepping(0, 500'000, 25, 1).RangeFrameCount, 12);
  EXPECT_EQ(PlanStepping(0, 540'000, 25, 1).RangeFrameCount, 14);
}

TEST(FrameStepping, ZeroRateKeepsEveryFrame) { EXPECT_FLOAT_EQ(ComputeSampleStep(25, 0), 1.0f); }

// Fractional rates step with the exact rate: 29.97 frames per second at 30 images per second
// keeps every picture, at 10 per second one in every 2.997.
TEST(FrameStepping, FractionalRatesStepWithTheExactRate) {
  const double ntsc = 30000.0 / 1001.0;
  EXPECT_EQ(PlanStepping(10 * kSecond, 20 * kSecond, ntsc, 30).RangeFrameCount, 300);  // 299.7
  EXPECT_FLOAT_EQ(ComputeSampleStep(ntsc, 30), 1.0f);
  EXPECT_EQ(KeptFrames(FromTheStart(ntsc, 30), 50).size(), 50u);
  const std::vector<int> kept = KeptFrames(FromTheStart(ntsc, 10), 3000);
  ASSERT_EQ(kept.size(), 1001u);  // frames 0 .. 2997 over 100.0 s, one per 0.1 s
  for (std::size_t n = 0; n < kept.size(); ++n) {
    // The picture kept for time n / 10 s is the first at or after it (times within a
    // millisecond count as the same, for containers that round them).
    const double sample = static_cast<double>(n) * 0.1;
    const double shown = kept[n] / ntsc;
    EXPECT_GE(shown, sample - 0.001) << n;
    EXPECT_LT(shown - sample, 1.0 / ntsc) << n;
  }
}

// The sampling times are anchored at the start of the stretch: the first picture of the
// stretch is the first at or after its start, whatever the pre-roll.
TEST(FrameStepping, TheFirstPictureOfTheStretchIsTheFirstAtOrAfterItsStart) {
  struct Case {
    double start;
    double ips;
  } cases[] = {{3.6, 1}, {0.4, 2}, {12, 0.1}, {12, 0.2}, {7.3, 3}, {5, 0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const auto start = static_cast<platform::Microseconds>(c.start * kSecond);
    const SteppingPlan plan = PlanStepping(start, start + 30 * kSecond, 25, c.ips);
    StretchStepper stepper(plan);
    // Pictures every 40 ms from the seek target.
    bool found = false;
    for (int i = 0; i < 25 * 40 && !found; ++i) {
      const platform::Microseconds time = plan.SeekTarget + i * 40'000;
      if (stepper.Next(time) != StretchStepper::Verdict::Keep || !stepper.LastIncluded()) {
        EXPECT_LT(time, start + 40'000);
        continue;
      }
      found = true;
      EXPECT_GE(time, start);
      EXPECT_LT(time, start + 40'000);
    }
    EXPECT_TRUE(found);
  }
}

// Where the stretch-only reading starts: at the key frame at or before the stretch's start;
// from the pre-roll's start as usual when the source cannot seek backward (the search fails and
// leaves the reader where it was) or has no picture times.
TEST(StretchReader, TheStretchOnlyReadingStartsAtTheKeyFrameBeforeTheStretch) {
  struct NoBackwardSeek : testing::TimedFrameSource {
    using TimedFrameSource::TimedFrameSource;
    bool SeekAtOrBefore(platform::Microseconds) override { return false; }
  };
  std::vector<platform::Microseconds> times;
  for (int k = 0; k < 40 * 25; ++k) times.push_back(k * 40'000);
  struct Case {
    const char* name;
    double start;
    StretchReader::Start from;
    bool backwardSeek;
    double firstTime;  // seconds
  } cases[] = {
      // The pre-roll's reading looks for 7.5 s; this source lands after it (at 8 s), so the
      // reading goes 5 s further back, and the first key frame after 2.5 s does.
      {"the pre-roll's reading", 12.5, StretchReader::Start::AtSeekTarget, true, 3},
      {"start between key frames", 12.5, StretchReader::Start::AtStretch, true, 12},
      {"start on a key frame", 12, StretchReader::Start::AtStretch, true, 12},
      {"start inside the first 5 s", 3.3, StretchReader::Start::AtStretch, true, 3},
      {"no backward seek", 12.5, StretchReader::Start::AtStretch, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TimedFrameSource timed(times, 25);
    NoBackwardSeek stuck(times, 25);
    testing::TimedFrameSource& source = c.backwardSeek ? timed : stuck;
    source.Seek(5 * kSecond);  // the reader left somewhere else, mid-way between key frames
    source.DecodeNextFrame();
    const auto start = static_cast<platform::Microseconds>(c.start * kSecond);
    StretchReader reader(source, PlanStepping(start, start + 2 * kSecond, 25, 5), c.from);
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(source.FrameTime(), static_cast<platform::Microseconds>(c.firstTime * kSecond));
  }
}

}  // namespace
}  // namespace output
