// Real-time delays: pictures taken N times a second whose delays add up to the stretch they
// show, the rounding of 1/100 s carried from picture to picture and no delay too short to play.
#include "output/real_time_delays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace output {
namespace {

std::int64_t Sum(const std::vector<int>& delays) { return std::accumulate(delays.begin(), delays.end(), std::int64_t{0}); }

TEST(RealTimeDelays, AStretchGivesAPictureAtItsStartAndOneEveryStepToItsEnd) {
  struct Case {
    double seconds;
    double rate;
    std::int64_t pictures;
  };
  const Case cases[] = {{1, 15, 16}, {0.99, 15, 15}, {3, 0.1, 1}, {10, 0.1, 2}, {0.3, 10, 4},
                        {0, 15, 1},  {2.5, 12.5, 32}, {-1, 15, 1}, {15, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(PicturesInStretch(c.seconds, c.rate), c.pictures) << c.seconds << " s at " << c.rate;
}

TEST(RealTimeDelays, CarryTheRoundingFromPictureToPicture) {
  struct Case {
    std::int64_t count;
    double rate;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // Ends at 6.67, 13.33, 20, ... hundredths, each rounded up.
      {6, 15, {7, 7, 6, 7, 7, 6}},
      {4, 30, {4, 3, 3, 4}},
      {5, 24, {5, 4, 4, 4, 4}},
      {3, 10, {10, 10, 10}},
      {2, 0.5, {200, 200}},
      {3, 12.5, {8, 8, 8}},
      {0, 15, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " at " + std::to_string(c.rate));
    // Showing every picture for 1 / rate: the whole lasts count / rate.
    EXPECT_EQ(RealTimeDelays(c.count, c.rate, static_cast<double>(c.count) / c.rate), c.expected);
  }
}

TEST(RealTimeDelays, AddUpToTheStretchWithinAHundredth) {
  for (double rate : {0.5, 1.0, 2.0, 7.5, 10.0, 12.0, 15.0, 23.976, 24.0, 25.0, 29.97, 30.0, 33.0, 45.0, 48.0}) {
    for (double seconds : {0.25, 1.0, 2.5, 3.0, 9.99, 15.0, 60.0, 61.37}) {
      SCOPED_TRACE(std::to_string(rate) + " a second for " + std::to_string(seconds) + " s");
      const std::int64_t count = PicturesInStretch(seconds, rate);
      const std::vector<int> delays = RealTimeDelays(count, rate, seconds);
      ASSERT_EQ(static_cast<std::int64_t>(delays.size()), count);
      EXPECT_LE(std::abs(static_cast<double>(Sum(delays)) - seconds * 100), 1.0);
      std::int64_t start = 0;
      for (std::size_t k = 0; k < delays.size(); ++k) {
        EXPECT_GE(delays[k], 2) << "picture " << k;
        // Every picture starts at its own time or less than a hundredth later; those that gave
        // time to a short last picture start up to the 2 hundredths it took earlier.
        const double due = static_cast<double>(k) * 100 / rate;
        EXPECT_GE(static_cast<double>(start), due - 2 - 1e-6) << "picture " << k;
        EXPECT_LT(static_cast<double>(start), due + 1) << "picture " << k;
        start += delays[k];
      }
    }
  }
}

TEST(RealTimeDelays, RaiseShortDelaysAndTakeTheExcessBack) {
  struct Case {
    const char* name;
    std::int64_t count;
    double rate;
    double seconds;
    int unitsPerSecond;
    int minimumDelay;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // The last picture starts at the stretch's end: it gets 2, taken from the one before.
      {"empty last", 4, 10, 0.3, 100, 2, {10, 10, 8, 2}},
      // 40 a second: 3, 2, 3, 2 ... no picture is short, nothing changes.
      {"forty a second", 5, 40, 0.125, 100, 2, {3, 2, 3, 2, 3}},
      // A short rest at the end after full pictures.
      {"short rest", 3, 10, 0.205, 100, 2, {10, 9, 2}},
      // Milliseconds with a 20 ms floor, as a WebP might want: the givers keep their floor too.
      {"milliseconds", 4, 30, 0.1, 1000, 20, {34, 26, 20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> delays = RealTimeDelays(c.count, c.rate, c.seconds, c.unitsPerSecond, c.minimumDelay);
    EXPECT_EQ(delays, c.expected);
    EXPECT_LE(std::abs(static_cast<double>(Sum(delays)) - c.seconds * c.unitsPerSecond), 1.0);
  }
}

TEST(RealTimeDelays, FasterThanTheShortestDelayAllowsTheAnimationRunsLong) {
  // 60 a second would need 2, 2, 1, 2, 2, 1 ...: every picture shows for 2 and the total grows
  // by a fifth, since no picture has a hundredth to spare.
  const std::vector<int> delays = RealTimeDelays(60, 60, 1.0);
  for (int d : delays) EXPECT_EQ(d, 2);
  EXPECT_EQ(Sum(delays), 120);
  // Without a floor the stretch is kept exactly.
  EXPECT_EQ(Sum(RealTimeDelays(60, 60, 1.0, 100, 0)), 100);
  // At 50 a second every picture has exactly the floor: a stretch whose last picture starts at
  // its end has nothing to pay for that picture with.
  EXPECT_EQ(Sum(RealTimeDelays(51, 50, 1.0)), 102);
  EXPECT_EQ(Sum(RealTimeDelays(50, 50, 1.0)), 100);
  // One picture of a stretch shorter than the floor cannot be shorter than the floor.
  EXPECT_EQ(RealTimeDelays(1, 15, 0.004), std::vector<int>{2});
}

TEST(RealTimeDelays, RefuseRatesAndUnitsThatMeanNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double rate : {0.0, -15.0, nan, inf}) EXPECT_THROW(RealTimeDelays(3, rate, 1), std::invalid_argument) << rate;
  EXPECT_THROW(RealTimeDelays(3, 15, 1, 0), std::invalid_argument);
  EXPECT_THROW(RealTimeDelays(3, 15, 1, 100, -1), std::invalid_argument);
  EXPECT_THROW(RealTimeDelays(3, 15, nan), std::invalid_argument);
  // A delay too long for an int.
  EXPECT_THROW(RealTimeDelays(2, 1e-9, 2e9), std::invalid_argument);
}

}  // namespace
}  // namespace output
