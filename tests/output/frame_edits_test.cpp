// Speed, reverse, ping-pong, joining short frames and removing still frames, on frame-numbered
// lists: which frame numbers come out, with which delays, lasting how long.
#include "output/frame_edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "clips.h"
#include "output/decoder_frame_source.h"
#include "pictures.h"
#include "video/ff_decoder.h"

namespace output {
namespace {

// Frames 0..delays.size()-1 with the given delays.
TimedFrames Numbered(const std::vector<int>& delays) {
  // Each frame's number equals its index, so comparing NumbersOf on the output with the input
  // shows which positions an edit kept, dropped or repeated.
  TimedFrames frames;
  for (std::size_t i = 0; i < delays.size(); ++i) frames.push_back({static_cast<std::int64_t>(i), delays[i]});
  return frames;
}

std::vector<std::int64_t> NumbersOf(const TimedFrames& frames) {
  std::vector<std::int64_t> numbers;
  for (const TimedFrame& f : frames) numbers.push_back(f.Frame);
  return numbers;
}

std::vector<int> DelaysOf(const TimedFrames& frames) {
  std::vector<int> delays;
  for (const TimedFrame& f : frames) delays.push_back(f.Delay);
  return delays;
}

TEST(FrameEdits, SpeedScalesTheDelaysCarryingTheRounding) {
  struct Case {
    double speed;
    std::vector<int> delays;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {1, {7, 3, 10}, {7, 3, 10}},
      {2, {10, 10, 10, 10}, {5, 5, 5, 5}},
      // Ends 3.33, 6.67, 10, 13.33, 16.67, 20 round to 3, 7, 10, 13, 17, 20.
      {3, {10, 10, 10, 10, 10, 10}, {3, 4, 3, 3, 4, 3}},
      {0.25, {3, 7}, {12, 28}},
      // Ends 2.67, 5.33, 8.
      {1.5, {4, 4, 4}, {3, 2, 3}},
      // Ends 0.25, 0.5, 0.75, 1, 1.25, 1.5 round (halves to even) to 0, 0, 1, 1, 1, 2.
      {4, {1, 1, 1, 1, 1, 1}, {0, 0, 1, 0, 0, 1}},
      {4, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    // Each expected delay is the rounded running end minus the rounded end before it. For example,
    // at speed 0.25 the ends 3 and 10 scale to 12 and 40, which gives delays 12 and 28.
    const TimedFrames out = ChangeSpeed(Numbered(c.delays), c.speed);
    EXPECT_EQ(DelaysOf(out), c.expected);
    // Only the delays change: every frame keeps its number and its place.
    EXPECT_EQ(NumbersOf(out), NumbersOf(Numbered(c.delays)));
  }
}

TEST(FrameEdits, SpeedKeepsTheTotalAndEveryFrameWithinOneUnit) {
  // The fixed seed makes the random delays the same on every run, so a failure can be repeated.
  std::mt19937 random(31);
  std::uniform_int_distribution<int> delay(0, 300);
  for (double speed : {0.25, 0.3, 0.5, 0.75, 1.1, 1.5, 2.0, 2.5, 3.0, 3.7, 4.0}) {
    std::vector<int> delays(40);
    for (int& d : delays) d = delay(random);
    const TimedFrames in = Numbered(delays);
    const TimedFrames out = ChangeSpeed(in, speed);
    ASSERT_EQ(out.size(), in.size());
    // The total is the last rounded end. std::nearbyint in the default rounding mode rounds halves
    // to even, like the 4 x 1 case above.
    EXPECT_EQ(TotalDelay(out), std::llround(std::nearbyint(TotalDelay(in) / speed))) << speed;
    for (std::size_t i = 0; i < in.size(); ++i) {
      // Each delay is the difference of two ends that are each at most half a unit off, so a
      // single frame strays by no more than one unit from its exact share.
      EXPECT_LE(std::abs(out[i].Delay - in[i].Delay / speed), 1.0) << speed << " frame " << i;
      // Rounding never reverses order, so rounded ends never go down and no delay comes out
      // negative.
      EXPECT_GE(out[i].Delay, 0);
    }
  }
}

TEST(FrameEdits, SpeedOutsideItsRangeIsRefused) {
  // The cases lie just outside each bound, plus zero, a negative value and NaN. NaN compares false
  // with everything, so it tests that the range check rejects what it cannot order.
  for (double speed : {0.0, 0.2499, 4.01, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(SpeedValid(speed)) << speed;
    EXPECT_THROW(ChangeSpeed(Numbered({10}), speed), std::invalid_argument) << speed;
  }
  // Both bounds are accepted.
  EXPECT_TRUE(SpeedValid(kMinSpeed));
  EXPECT_TRUE(SpeedValid(kMaxSpeed));
}

TEST(FrameEdits, ReverseAndPingPongGiveTheExpectedNumbersAndDuration) {
  struct Case {
    const char* name;
    // A plain function pointer lets Reverse and PingPong share one table of cases.
    TimedFrames (*edit)(const TimedFrames&);
    std::vector<int> delays;
    std::vector<std::int64_t> numbers;
    std::int64_t total;
  };
  const Case cases[] = {
      {"reverse", Reverse, {1, 2, 3, 4, 5}, {4, 3, 2, 1, 0}, 15},
      {"reverse one", Reverse, {7}, {0}, 7},
      {"reverse none", Reverse, {}, {}, 0},
      // N = 5 becomes 2N - 2 = 8: the ends are not shown twice in a row.
      {"ping-pong", PingPong, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 3, 2, 1}, 15 + 2 + 3 + 4},
      {"ping-pong three", PingPong, {10, 10, 10}, {0, 1, 2, 1}, 40},
      {"ping-pong two", PingPong, {10, 20}, {0, 1}, 30},
      {"ping-pong one", PingPong, {10}, {0}, 10},
      {"ping-pong none", PingPong, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TimedFrames out = c.edit(Numbered(c.delays));
    EXPECT_EQ(NumbersOf(out), c.numbers);
    EXPECT_EQ(TotalDelay(out), c.total);
    // Each frame keeps its own delay.
    for (const TimedFrame& f : out) EXPECT_EQ(f.Delay, c.delays[static_cast<std::size_t>(f.Frame)]);
  }
}

TEST(FrameEdits, JoinShortFramesMakesEveryFrameLastLongEnoughKeepingTheTotal) {
  struct Case {
    std::vector<int> delays;
    int minimum;
    TimedFrames expected;
  };
  // Trace of the first case: frame 0 takes in frames 1 to 3 (0 + 1 + 0 + 1 = 2). Frame 4 reaches 2
  // alone. Frame 5 also takes the final 1, leaving 6. A lone short frame stays as it is, and a
  // minimum of 0 joins nothing, not even zero delays.
  const Case cases[] = {
      {{0, 1, 0, 1, 2, 5, 1}, 2, {{0, 2}, {4, 2}, {5, 6}}},
      {{5, 5, 5}, 2, {{0, 5}, {1, 5}, {2, 5}}},
      {{1}, 2, {{0, 1}}},
      {{1, 1}, 2, {{0, 2}}},
      {{3, 0, 0, 3}, 0, {{0, 3}, {1, 0}, {2, 0}, {3, 3}}},
      {{}, 2, {}},
  };
  for (const Case& c : cases) {
    const TimedFrames in = Numbered(c.delays);
    const TimedFrames out = JoinShortFrames(in, c.minimum);
    // On failure, the input delays are printed alongside.
    EXPECT_EQ(out, c.expected) << testing::PrintToString(c.delays);
    EXPECT_EQ(TotalDelay(out), TotalDelay(in));
  }
}

TEST(FrameEdits, FourTimesFasterThenJoinedShowsEveryFrameForAtLeastTwoHundredths) {
  const TimedFrames in = Numbered(std::vector<int>(50, 3));  // 50 frames of 3 hundredths
  // At speed 4 each frame is worth 0.75, so the rounded delays are 0s and 1s until joining brings
  // every kept frame to at least 2.
  const TimedFrames out = JoinShortFrames(ChangeSpeed(in, 4), 2);
  for (const TimedFrame& f : out) EXPECT_GE(f.Delay, 2) << f.Frame;
  EXPECT_EQ(TotalDelay(out), 38);  // 150 / 4 = 37.5, to the even 38
  // Joining only drops frames into earlier ones, so the numbers keep rising.
  for (std::size_t i = 1; i < out.size(); ++i) EXPECT_GT(out[i].Frame, out[i - 1].Frame);
}

TEST(FrameEdits, RemoveStillFramesComparesWithTheLastKeptFrameAndKeepsItsDelay) {
  // Frame i "looks like" the number content[i]; two frames differ by the numbers' distance.
  const std::vector<double> content = {0, 0, 1, 2, 5, 5, 5, 6, 20};
  const auto difference = [&](std::int64_t a, std::int64_t b) {
    return std::abs(content[static_cast<std::size_t>(a)] - content[static_cast<std::size_t>(b)]);
  };
  const TimedFrames in = Numbered(std::vector<int>(content.size(), 10));
  struct Case {
    double threshold;
    TimedFrames expected;
  };
  // At threshold 1.5: frames 1 and 2 (difference 0 and 1 from frame 0) are dropped and their 20 is
  // added to frame 0, giving 30. Frame 3 differs by 2 and is kept. At threshold 0, frame 1 is
  // still dropped, so a frame is kept only when its difference exceeds the threshold.
  const Case cases[] = {
      // 1 and 2 are near 0, yet 3 has drifted 2 from it and shows.
      {1.5, {{0, 30}, {3, 10}, {4, 40}, {8, 10}}},
      {0, {{0, 20}, {2, 10}, {3, 10}, {4, 30}, {7, 10}, {8, 10}}},
      {100, {{0, 90}}},
  };
  for (const Case& c : cases) {
    const TimedFrames out = RemoveStillFrames(in, difference, c.threshold);
    EXPECT_EQ(out, c.expected) << "threshold " << c.threshold;
    EXPECT_EQ(TotalDelay(out), TotalDelay(in));
  }
  // An empty list stays empty, and the difference function is never called.
  EXPECT_TRUE(RemoveStillFrames({}, difference, 1).empty());
}

// The picture is taken by value, so the caller's copy is left unchanged.
platform::Picture WithPixel(platform::Picture picture, int x, int y, platform::Rgb colour) {
  picture.setPixel(x, y, colour);
  return picture;
}

TEST(FrameEdits, PictureDifferenceIsTheLargestBlockMeanInPercent) {
  const platform::Picture grey = testsupport::FlatPicture(64, 48, 24, {100, 100, 100});
  struct Case {
    const char* name;
    platform::Picture other;
    double expected;
  };
  platform::Picture block = grey;
  // The changed area is x 32 to 47 and y 16 to 31, lined up with a 16 x 16 grid. It fills one
  // whole block, so that block's mean is the full 100 levels.
  for (int y = 16; y < 32; ++y)
    for (int x = 32; x < 48; ++x) block.setPixel(x, y, {0, 0, 0});
  const Case cases[] = {
      {"same", grey, 0},
      {"all a little brighter", testsupport::FlatPicture(64, 48, 24, {103, 103, 103}), 3 * 100.0 / 255},
      {"one block black", block, 100 * 100.0 / 255},
      // One channel of one pixel by 155: 155 / (3 x 256) of a level.
      {"one pixel", WithPixel(grey, 5, 5, {255, 100, 100}), 155.0 / 768 * 100 / 255},
      // The same pixel in a 4 x 4 block at the corner of a 20 x 20 picture weighs 16 times more.
      {"smaller edge block", WithPixel(testsupport::FlatPicture(20, 20, 24, {100, 100, 100}), 19, 19, {255, 100, 100}),
       155.0 / 48 * 100 / 255},
      {"other size", testsupport::FlatPicture(48, 64, 24, {100, 100, 100}), 100},
  };
  for (const Case& c : cases) {
    // The 20 x 20 case is compared with a flat grey picture of its own size. Every other case is
    // compared with the 64 x 48 grey.
    const platform::Picture& base = c.other.width() == 20 ? testsupport::FlatPicture(20, 20, 24, {100, 100, 100}) : grey;
    EXPECT_NEAR(PictureDifference(base, c.other), c.expected, 1e-9) << c.name;
    // The measure must give the same result in both orders.
    EXPECT_NEAR(PictureDifference(c.other, base), c.expected, 1e-9) << c.name << ", the other way round";
  }
}

TEST(FrameEdits, PictureDifferenceReadsEveryDepthAlike) {
  platform::Picture indexed(30, 20, 8);
  // This is an 8-bit picture with a two-colour table. Its indices form a checkerboard of 7 x 5
  // cells.
  indexed.colorTable() = {{10, 20, 30}, {200, 150, 100}};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) indexed.row(y)[x] = static_cast<std::uint8_t>((x / 7 + y / 5) % 2);
  platform::Picture bgr24(30, 20, 24);
  platform::Picture bgr32(30, 20, 32);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      // pixel() returns the colour looked up in the table, so all three pictures show the same
      // colours.
      bgr24.setPixel(x, y, indexed.pixel(x, y));
      bgr32.setPixel(x, y, indexed.pixel(x, y));
    }
  EXPECT_EQ(PictureDifference(indexed, bgr24), 0);
  EXPECT_EQ(PictureDifference(bgr32, indexed), 0);
  const platform::Picture flat = testsupport::FlatPicture(30, 20, 32, {10, 20, 30});
  // The indexed picture is read through its colour table, so it scores exactly as its 24-bit copy
  // does.
  EXPECT_EQ(PictureDifference(flat, indexed), PictureDifference(flat, bgr24));
  EXPECT_GT(PictureDifference(flat, indexed), 0);
}

// 40 pictures at 20 per second, each picture of a 5-per-second moving test pattern shown 4
// times: lossy H.264, so the repeats are near copies, not exact ones.
TEST(FrameEdits, RemoveStillFramesKeepsOneOfEachRepeatedPictureOfAClip) {
  // testsrc2 makes 5 pictures a second, and fps=20 repeats each one 4 times over 2 seconds, giving
  // 40 frames.
  const std::string clip = testsupport::MakeClip(
      "edits_repeated4.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=5:duration=2", "-vf", "fps=20",
                              "-pix_fmt", "yuv420p", "-c:v", "libx264"});
  video::TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.LastError();
  DecoderFrameSource source(decoder);
  std::vector<platform::Picture> pictures;
  platform::Picture picture;
  while (source.DecodeNextFrame() && source.CopyFrameTo(picture)) pictures.push_back(picture);
  ASSERT_EQ(pictures.size(), 40u);

  // 40 frames of 5 each make a total of 200.
  const TimedFrames in = Numbered(std::vector<int>(pictures.size(), 5));
  const auto difference = [&](std::int64_t a, std::int64_t b) {
    return PictureDifference(pictures[static_cast<std::size_t>(a)], pictures[static_cast<std::size_t>(b)]);
  };
  // The test expects the default threshold to sit above the encoding noise between repeats and
  // below the change between successive pattern pictures.
  const TimedFrames out = RemoveStillFrames(in, difference, kDefaultStillThreshold);
  std::vector<std::int64_t> expected;
  // Frames 0, 4, ..., 36 are kept. Each takes in its three repeats, so 4 x 5 = 20.
  for (std::int64_t n = 0; n < 40; n += 4) expected.push_back(n);
  EXPECT_EQ(NumbersOf(out), expected);
  EXPECT_EQ(DelaysOf(out), std::vector<int>(10, 20));
  EXPECT_EQ(TotalDelay(out), 200);
}

}  // namespace
}  // namespace output
