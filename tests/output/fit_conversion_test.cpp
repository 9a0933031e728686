// A conversion fitted to a destination: the search on a sample of the stretch, the full
// encode of its choice, nothing written when nothing fits, and the plan left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clips.h"
#include "fake_frame_source.h"
#include "gif_reader.h"
#include "output/conversion.h"
#include "output/real_time_delays.h"
#include "scripted_events.h"

namespace output {
namespace {

namespace fs = std::filesystem;

struct FitCase {
  std::string name;
  std::uint64_t limit;
  int maxFrames;     // the preset's most frames; 0 for none
  bool fits;
  bool givesUp;      // the limit cannot be met at the clip's size and the preset's rate
};

class FitConversion : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitConversion, WritesTheChoiceWithinTheLimitOrNothing) {
  const FitCase& c = GetParam();
  const std::string dir = testsupport::MakeTempDir("fit-conversion");
  // 4 s of 64 x 48 at 25 frames a second, every frame a flat colour of its own.
  testing::FakeFrameSource source(25, 110, 64, 48);
  Conversion conversion;
  conversion.Attach(source, *DeriveClipFacts(4'000'000, 64, 48, 25, 1), dir + "/clip.mp4");
  ConversionPlan& plan = conversion.Plan();
  ASSERT_EQ(plan.SetImagesPerSecond(2), PlanError::None);
  ASSERT_EQ(plan.SetFilter(ResizeFilter::Sawtooth), PlanError::None);
  FitTarget target;
  target.preset = CustomSizePreset(c.limit, {AnimatedFormat::Gif}, 10);
  target.preset.maxFrames = c.maxFrames;
  plan.SetFit(target);
  const GenerationSettings before = plan.Generation();

  testing::ScriptedEvents events;
  const ConversionResult r = conversion.Run(events);
  ASSERT_EQ(r.Outcome, RunOutcome::Generated);
  EXPECT_TRUE(r.Fit.used);
  EXPECT_EQ(r.Fit.maxBytes, c.limit);
  EXPECT_EQ(r.Fit.fits, c.fits);
  EXPECT_GE(r.Fit.trials, 1);

  // The plan is as it was given, the fit included.
  const GenerationSettings& after = plan.Generation();
  EXPECT_EQ(after.IPS, before.IPS);
  EXPECT_EQ(after.PicWidth, before.PicWidth);
  EXPECT_EQ(after.Quality, before.Quality);
  EXPECT_EQ(after.RealTime, before.RealTime);
  EXPECT_EQ(after.MaxBytes, 0u);
  EXPECT_FALSE(after.EncodeOnce);
  ASSERT_TRUE(plan.Fit().has_value());
  EXPECT_EQ(plan.Fit()->preset.maxBytes, c.limit);

  const std::string path = dir + "/clip.gif";
  if (!c.fits) {
    EXPECT_EQ(r.Generation.Outcome, GenerationOutcome::DoesNotFit);
    EXPECT_NE(r.Generation.Message.find("Nothing fits in"), std::string::npos) << r.Generation.Message;
    EXPECT_FALSE(fs::exists(path));
    return;
  }
  ASSERT_EQ(r.Generation.Outcome, GenerationOutcome::Finished) << r.Generation.Message;
  ASSERT_EQ(r.Generation.Written, std::vector<std::string>{path});
  const auto bytes = testsupport::ReadFileBytes(path);
  EXPECT_LE(bytes.size(), c.limit);
  EXPECT_EQ(r.Generation.GifBytes, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(r.Generation.FitChoice, r.Fit.text);
  EXPECT_EQ(r.Fit.text, DescribeFit(r.Fit.choice, r.Fit.quality, bytes.size()));
  const testsupport::DecodedGif gif = testsupport::DecodeGifBytes(bytes);
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.screenWidth, r.Fit.choice.width);
  EXPECT_EQ(gif.screenHeight, r.Fit.choice.height);
  EXPECT_EQ(static_cast<std::int64_t>(gif.frames.size()),
            PicturesInStretch(4.0, r.Fit.choice.imagesPerSecond));
  if (c.maxFrames > 0) {
    EXPECT_LE(static_cast<int>(gif.frames.size()), c.maxFrames);
  }
  EXPECT_EQ(r.Fit.choice.imagesPerSecond < 10 || r.Fit.choice.width < 64, c.givesUp) << r.Fit.text;
  int total = 0;
  for (const testsupport::DecodedFrame& frame : gif.frames) total += frame.delay;
  EXPECT_NEAR(total, 400, 1);  // real time over the 4 s stretch

  // Again: the same file.
  testing::ScriptedEvents again;
  ASSERT_EQ(conversion.Run(again).Generation.Outcome, GenerationOutcome::Finished);
  EXPECT_EQ(testsupport::ReadFileBytes(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(Limits, FitConversion,
                         ::testing::Values(FitCase{"RoomToSpare", 1'000'000, 0, true, false},
                                           FitCase{"FewFrames", 1'000'000, 12, true, true},
                                           FitCase{"Tight", 3000, 0, true, true},
                                           FitCase{"NothingFits", 150, 0, false, false}),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace output
