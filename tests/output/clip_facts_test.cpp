#include "output/clip_facts.h"

#include "video/ff_decoder.h"

#include <gtest/gtest.h>

namespace {

using output::ClipFacts;
using output::ConstrainedSize;
using output::DeriveClipFacts;

TEST(ClipFacts, DerivesTheLoadValues) {
  struct Case {
    long long duration;
    int num, den;
    long long rate, count, step;
  } cases[] = {
      {12'000'000, 30, 1, 30, 360, 33'333},
      // 29.97 is 29 whole frames per second, but the clip's 10.01 s hold 300 frames, not 290.
      {10'010'000, 30000, 1001, 29, 300, 33'366},
      {10'000'000, 24000, 1001, 23, 240, 41'666},
      // A rate below one frame per second is 1 whole frame; 5 s hold 2.5 frames, to the even 2.
      {5'000'000, 1, 2, 1, 2, 2'500'000},
      // Without a video stream the rate fraction is -1/-1: one frame per second.
      {3'000'000, -1, -1, 1, 3, 1'000'000},
      // 2.5 frames round to the even 2.
      {2'500'000, 1, 1, 1, 2, 1'250'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    const std::optional<ClipFacts> facts = DeriveClipFacts(c.duration, 640, 480, c.num, c.den);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->frameRate, c.rate);
    EXPECT_EQ(facts->frameCount, c.count);
    EXPECT_EQ(facts->frameStep, c.step);
  }
}

TEST(ClipFacts, RefusesWhatTheLoadRefuses) {
  EXPECT_FALSE(DeriveClipFacts(10'000'000, 640, 480, 25, 0));   // rate denominator 0
  EXPECT_FALSE(DeriveClipFacts(-1, 640, 480, 25, 1));           // duration unknown
  EXPECT_FALSE(DeriveClipFacts(15'000, 640, 480, 25, 1));       // shorter than half a frame
  EXPECT_TRUE(DeriveClipFacts(25'000, 640, 480, 25, 1));        // 0.625 frames round to 1
  // The proportion width / height is taken at load: a zero height fails it as a division
  // by zero does, instead of showing an aspect of an infinite or undefined ratio.
  EXPECT_FALSE(DeriveClipFacts(10'000'000, 640, 0, 25, 1));
  EXPECT_FALSE(DeriveClipFacts(10'000'000, 0, 0, 25, 1));
}

TEST(ClipFacts, FormatsLongTimes) {
  EXPECT_EQ(output::FormatLongTime(83'456'789), "00:01:23:457");
  EXPECT_EQ(output::FormatLongTime(0), "00:00:00:000");
  EXPECT_EQ(output::FormatLongTime(12'000'000), "00:00:12:000");
  EXPECT_EQ(output::FormatLongTime(1'500), "00:00:00:002");   // 1.5 ms to the even 2
  EXPECT_EQ(output::FormatLongTime(2'500), "00:00:00:002");   // 2.5 ms to the even 2
  EXPECT_EQ(output::FormatLongTime(999'500), "00:00:01:000");
}

// Hours grow past a day: a 25-hour clip is not shown as one of an hour.
TEST(ClipFacts, LongTimesCountHoursPastADay) {
  const struct {
    platform::Microseconds time;
    const char* text;
  } cases[] = {
      {24LL * 3600 * 1'000'000, "24:00:00:000"},
      {25LL * 3600 * 1'000'000 + 61'000'000, "25:01:01:000"},
      {(999'999LL * 3600 + 59 * 60 + 59) * 1'000'000, "999999:59:59:000"},
      {-1'000'000, "-00:00:01:000"},
  };
  for (const auto& c : cases) EXPECT_EQ(output::FormatLongTime(c.time), c.text) << c.time;
}

TEST(ClipFacts, FormatsRatiosLikeTheHashPattern) {
  EXPECT_EQ(output::FormatRatio(16.0 / 9.0), "1.78");
  EXPECT_EQ(output::FormatRatio(4.0 / 3.0), "1.33");
  EXPECT_EQ(output::FormatRatio(1.5), "1.5");
  EXPECT_EQ(output::FormatRatio(2.0), "2");
  EXPECT_EQ(output::FormatRatio(0.75), ".75");
  EXPECT_EQ(output::FormatRatio(1.0), "1");
  EXPECT_EQ(output::FormatRatio(0.001), "0");
  EXPECT_EQ(output::FormatRatio(1.2), "1.2");
  EXPECT_EQ(output::FormatRatio(0.5625), ".56");
}

TEST(ClipFacts, ProbeLinesForAFourByThreeClip) {
  const std::optional<ClipFacts> facts = DeriveClipFacts(12'000'000, 640, 480, 30, 1);
  ASSERT_TRUE(facts);
  const std::vector<std::string> expected = {"Duration: 00:00:12:000", "Total frames: 360", "Size: 640 x 480",
                                             "Aspect: 1.33 : 1", "Frame Rate: 30 FPS"};
  EXPECT_EQ(output::ProbeLines(*facts), expected);
}

// The rate is shown as the stream has it, to two decimals, and the count is the frames the
// clip holds: a 29.97 clip of 10.01 s said "29 FPS" and 290.
TEST(ClipFacts, ProbeLinesForAnNtscClip) {
  const std::optional<ClipFacts> facts = DeriveClipFacts(10'010'000, 720, 480, 30000, 1001);
  ASSERT_TRUE(facts);
  const std::vector<std::string> lines = output::ProbeLines(*facts);
  EXPECT_EQ(lines[1], "Total frames: 300");
  EXPECT_EQ(lines[4], "Frame Rate: 29.97 FPS");
}

TEST(ClipFacts, FormatsFrameRatesWithUpToTwoDecimals) {
  const struct {
    double rate;
    const char* text;
  } cases[] = {
      {30000.0 / 1001, "29.97"}, {24000.0 / 1001, "23.98"}, {60000.0 / 1001, "59.94"}, {25, "25"},
      {12.5, "12.5"},            {0.5, "0.5"},              {1, "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(output::FormatFrameRate(c.rate), c.text) << c.rate;
}

TEST(ClipFacts, ProbeLinesWithoutAVideoStream) {
  const std::optional<ClipFacts> facts = DeriveClipFacts(3'000'000, -1, -1, -1, -1);
  ASSERT_TRUE(facts);
  const std::vector<std::string> lines = output::ProbeLines(*facts);
  EXPECT_EQ(lines[2], "Size: -1 x -1");
  EXPECT_EQ(lines[3], "Aspect: 1 : 1");
  EXPECT_EQ(lines[4], "Frame Rate: 1 FPS");
}

// The clip's size is the shown one: turned, with square pixels; HDR is named beside the size.
TEST(ClipFacts, TakeTheShownPictureFromTheDecodersFacts) {
  video::TFileStreamInfo file;
  file.Duration = 2'000'000;
  video::TVideoStreamInfo stream;
  stream.FrameRateNum = 25;
  stream.FrameRateDen = 1;
  stream.Width = 1280;
  stream.Height = 720;
  stream.ShownWidth = 720;
  stream.ShownHeight = 1280;
  stream.Rotation = 90;
  stream.Mirrored = true;
  stream.Range = video::DynamicRange::Hlg;
  std::optional<ClipFacts> facts = DeriveClipFacts(file, stream);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->width, 720);
  EXPECT_EQ(facts->height, 1280);
  EXPECT_EQ(facts->storedWidth, 1280);
  EXPECT_EQ(facts->storedHeight, 720);
  EXPECT_EQ(facts->rotation, 90);
  EXPECT_TRUE(facts->mirrored);
  EXPECT_EQ(facts->frameCount, 50);
  EXPECT_EQ(output::SizeFact(*facts), "720 x 1280, HDR (HLG)");
  const std::vector<std::string> lines = output::ProbeLines(*facts);
  const std::vector<std::string> expected = {"Duration: 00:00:02:000", "Total frames: 50", "Size: 720 x 1280",
                                             "Aspect: .56 : 1", "Frame Rate: 25 FPS", "Dynamic Range: HDR (HLG)"};
  EXPECT_EQ(lines, expected);

  stream.Range = video::DynamicRange::Pq;
  EXPECT_EQ(output::SizeFact(*DeriveClipFacts(file, stream)), "720 x 1280, HDR (PQ)");
  // SDR clips keep their five lines and the bare size.
  stream.Range = video::DynamicRange::Standard;
  facts = DeriveClipFacts(file, stream);
  EXPECT_EQ(output::SizeFact(*facts), "720 x 1280");
  EXPECT_EQ(output::ProbeLines(*facts).size(), 5u);
  EXPECT_EQ(output::DynamicRangeText(video::DynamicRange::Standard), "SDR");

  // Without a video stream every stream fact is -1, as before.
  facts = DeriveClipFacts(file, video::TVideoStreamInfo{});
  ASSERT_TRUE(facts);
  EXPECT_EQ(output::SizeFact(*facts), "-1 x -1");
}

// One side given keeps its value exactly and the other follows the clip's proportion,
// rounded once (a tiny width is not moved by writing the height back: 3 stays 3); a side
// that would leave 1..10000 is returned as it is, for the plan to refuse. Without sides, a
// clip past 10000 pixels is made smaller within the limit with its proportion kept.
TEST(ConstrainedSize, KeepsTheTypedSideAndTheProportion) {
  struct Case {
    int clipW, clipH;
    std::optional<int> w, h;
    int wantW, wantH;
  } cases[] = {
      {640, 480, {}, {}, 640, 480},
      {1920, 1080, 480, {}, 480, 270},
      {1920, 1080, {}, 270, 480, 270},
      {640, 480, 320, 100, 320, 100},  // both given: no proportion
      // Ratio 1.5: 101 gives height 67 (67.33), and the width stays 101.
      {300, 200, 101, {}, 101, 67},
      {400, 100, 401, {}, 401, 100},
      {400, 100, 400, {}, 400, 100},
      // 1920x1080 at height 101: width round(179.56) = 180.
      {1920, 1080, {}, 101, 180, 101},
      // Tiny sizes keep what was typed: 3 is not moved to 4 x 2, nor 1 to 2 x 1.
      {160, 90, 3, {}, 3, 2},
      {160, 90, 1, {}, 1, 1},
      {1920, 1080, 99, {}, 99, 56},
      // Past the limit, or down to nothing: as computed.
      {100, 1000, 2000, {}, 2000, 20000},
      {4000, 100, 10, {}, 10, 0},
      // The clip's own size past the limit is made to fit, its proportion kept.
      {16384, 16000, {}, {}, 10000, 9766},
      {16000, 16384, {}, {}, 9766, 10000},
      {16384, 16, {}, {}, 10000, 10},
      {16384, 1, {}, {}, 10000, 1},
      {10000, 10000, {}, {}, 10000, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clipW) + "x" + std::to_string(c.clipH) + " " + std::to_string(c.w.value_or(-1)) +
                 "x" + std::to_string(c.h.value_or(-1)));
    const output::OutputSize size = ConstrainedSize(c.clipW, c.clipH, c.w, c.h);
    EXPECT_EQ(size.width, c.wantW);
    EXPECT_EQ(size.height, c.wantH);
  }
}

// The values a side given alone may take for the other to stay within 1..10000.
TEST(ConstrainedSize, RangeOfASideGivenAlone) {
  struct Case {
    int clipW, clipH;
    bool width;
    int smallest, largest;
  } cases[] = {
      {4000, 100, true, 21, 10000},   // 20 / 40 = 0.5 rounds to the even 0
      {4000, 100, false, 1, 250},
      {100, 1000, true, 1, 1000},
      {160, 90, true, 1, 10000},
      {160, 90, false, 1, 5625},     // 5625 x 16/9 = 10000
      {16384, 1, true, 8193, 10000}, // 8192 / 16384 = 0.5 rounds to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clipW) + "x" + std::to_string(c.clipH) + (c.width ? " width" : " height"));
    const output::SideRange range = output::ProportionalSideRange(c.clipW, c.clipH, c.width);
    EXPECT_EQ(range.smallest, c.smallest);
    EXPECT_EQ(range.largest, c.largest);
  }
}

}  // namespace
