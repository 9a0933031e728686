#include "output/frame_stepping.h"

#include <gtest/gtest.h>

#include <vector>

namespace output {
namespace {

constexpr platform::Microseconds kSecond = 1'000'000;

// The decoded-frame numbers (0-based, counted from the seek) that the stepper keeps among the first `decoded` frames.
std::vector<int> KeptFrames(float sampleStep, int decoded) {
  FrameStepper stepper(sampleStep);
  std::vector<int> kept;
  for (int frame = 0; frame < decoded; ++frame) {
    if (stepper.NextIsKept()) {
      kept.push_back(frame);
      stepper.Kept();
    } else {
      stepper.Skipped();
    }
  }
  return kept;
}

TEST(FrameStepping, WorkedExampleOfTwentyFiveFramesFivePerSecond) {
  const SteppingPlan plan = PlanStepping(12 * kSecond, 14 * kSecond, 25, 5);
  EXPECT_FLOAT_EQ(plan.SampleStep, 5.0f);
  EXPECT_EQ(plan.PrerollSeconds, 5);
  EXPECT_EQ(plan.SeekTarget, 7 * kSecond);
  EXPECT_EQ(plan.RangeFrameCount, 50);
  EXPECT_DOUBLE_EQ(plan.RangeSeconds, 2.0);
  const std::vector<int> kept = KeptFrames(plan.SampleStep, 31);
  EXPECT_EQ(kept, (std::vector<int>{0, 5, 10, 15, 20, 25, 30}));
}

TEST(FrameStepping, HalfFrameStepAlternatesGapsOfThirteenAndTwelve) {
  const float step = ComputeSampleStep(25, 2);
  EXPECT_FLOAT_EQ(step, 12.5f);
  const std::vector<int> kept = KeptFrames(step, 110);
  ASSERT_GE(kept.size(), 8u);
  for (std::size_t i = 1; i < kept.size(); ++i)
    EXPECT_EQ(kept[i] - kept[i - 1], i % 2 == 1 ? 13 : 12) << "gap " << i;
}

TEST(FrameStepping, RatesAtOrAboveTheFrameRateKeepEveryFrame) {
  for (double ips : {25.0, 30.0, 1000.0}) {
    EXPECT_FLOAT_EQ(ComputeSampleStep(25, ips), 1.0f) << ips;
    const std::vector<int> kept = KeptFrames(ComputeSampleStep(25, ips), 40);
    EXPECT_EQ(kept.size(), 40u) << ips;
  }
}

TEST(FrameStepping, ThirdsNeverDriftOverALongStretch) {
  // 25 / 3 is not exact in single precision; over many frames the count kept must still
  // follow one in every 8.33 frames.
  const float step = ComputeSampleStep(25, 3);
  const std::vector<int> kept = KeptFrames(step, 25 * 60);
  EXPECT_NEAR(static_cast<double>(kept.size()), 180.0, 1.0);
  for (std::size_t i = 1; i < kept.size(); ++i) {
    const int gap = kept[i] - kept[i - 1];
    EXPECT_TRUE(gap == 8 || gap == 9) << "gap " << gap << " at " << i;
  }
}

struct PrerollCase {
  platform::Microseconds rangeStart;
  std::int64_t prerollSeconds;
  platform::Microseconds seekTarget;
};

class PrerollTest : public ::testing::TestWithParam<PrerollCase> {};

TEST_P(PrerollTest, PrerollAndSeekTarget) {
  const PrerollCase& c = GetParam();
  const SteppingPlan plan = PlanStepping(c.rangeStart, c.rangeStart + 2 * kSecond, 25, 5);
  EXPECT_EQ(plan.PrerollSeconds, c.prerollSeconds);
  EXPECT_EQ(plan.SeekTarget, c.seekTarget);
}

INSTANTIATE_TEST_SUITE_P(Starts, PrerollTest,
                         ::testing::Values(PrerollCase{0, 0, 0}, PrerollCase{3'400'000, 3, 0},
                                           PrerollCase{2'500'000, 2, 0},  // halves go to the even neighbour
                                           PrerollCase{3'500'000, 4, 0}, PrerollCase{5 * kSecond, 5, 0},
                                           PrerollCase{5 * kSecond + 1, 5, 1},
                                           PrerollCase{12 * kSecond, 5, 7 * kSecond}));

TEST(FrameStepping, RangeFrameCountRoundsHalvesToEven) {
  // 25 fps over 0.5 s... and 0.1 s: 2.5 frames rounds to 2, 12.5 to 12.
  EXPECT_EQ(PlanStepping(0, 100'000, 25, 1).RangeFrameCount, 2);
  EXPECT_EQ(PlanStepping(0, 500'000, 25, 1).RangeFrameCount, 12);
  EXPECT_EQ(PlanStepping(0, 540'000, 25, 1).RangeFrameCount, 14);
}

TEST(FrameStepping, ZeroRateKeepsEveryFrame) { EXPECT_FLOAT_EQ(ComputeSampleStep(25, 0), 1.0f); }

}  // namespace
}  // namespace output
