// Real-time delays in the animated GIF generation writes: the frames' delays carry the
// rounding so the file lasts as long as the stretch, whatever the GIF quality's path.
#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "clips.h"
#include "fake_clip_settings.h"
#include "fake_frame_source.h"
#include "gif_reader.h"
#include "output/generation.h"
#include "output/real_time_delays.h"
#include "scripted_events.h"

namespace output {
namespace {

struct RealTimeCase {
  GifQuality quality;
  double imagesPerSecond;
  platform::Microseconds stretch;  // from the clip's start
};

class RealTimeGeneration : public ::testing::TestWithParam<RealTimeCase> {};

TEST_P(RealTimeGeneration, DelaysLastAsLongAsTheStretch) {
  const RealTimeCase c = GetParam();
  const std::string dir = testsupport::MakeTempDir("real-time-generation");
  GenerationSettings s = testing::FakeClipSettings(dir, OutputFormat::AnimatedGif, c.quality);
  s.IPS = c.imagesPerSecond;
  s.RangeEnd = c.stretch;
  s.DelayText = "0.5";  // not used in real time
  s.RealTime = true;
  const double seconds = static_cast<double>(c.stretch) / 1e6;
  const std::int64_t pictures = PicturesInStretch(seconds, c.imagesPerSecond);
  testing::FakeFrameSource source(25, 100, 16, 12);
  testing::ScriptedEvents events;
  GenerationState state;
  const GenerationResult r =
      Generate(source, testing::AllIncluded(static_cast<int>(pictures)), s, events, state);
  ASSERT_EQ(r.Outcome, GenerationOutcome::Finished) << r.Message;
  ASSERT_EQ(r.Written.size(), 1u);
  EXPECT_EQ(r.DelayText, "0.5");  // the delay field is left as it was

  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(r.Written.front());
  ASSERT_TRUE(gif.ok) << gif.error;
  int total = 0;
  for (const testsupport::DecodedFrame& frame : gif.frames) {
    EXPECT_GE(frame.delay, 2);
    total += frame.delay;
  }
  EXPECT_NEAR(total, seconds * 100, 1.0);
  // A frame that shows nothing new after the colour reduction is merged into the one before
  // with its delay added, so every frame of the file ends where one of the meant frames ends.
  const std::vector<int> meant = RealTimeDelays(pictures, c.imagesPerSecond, seconds);
  std::set<int> meantEnds;
  int end = 0;
  for (int delay : meant) meantEnds.insert(end += delay);
  end = 0;
  for (int delay : r.GifDelays) EXPECT_EQ(meantEnds.count(end += delay), 1u) << "a frame ending at " << end;
  EXPECT_EQ(end, total);
  EXPECT_EQ(std::accumulate(meant.begin(), meant.end(), 0), total);
  if (c.quality == GifQuality::HighFidelity) {
    EXPECT_EQ(r.GifDelays, meant);
  }
}

INSTANTIATE_TEST_SUITE_P(Qualities, RealTimeGeneration,
                         ::testing::Values(RealTimeCase{GifQuality::HighFidelity, 15, 2'000'000},
                                           RealTimeCase{GifQuality::BestQuality, 15, 2'000'000},
                                           RealTimeCase{GifQuality::Netscape216, 7, 3'000'000},
                                           RealTimeCase{GifQuality::Windows20, 25, 1'000'000}));

}  // namespace
}  // namespace output
