// Extraction and generation over a real clip decoded by the video source, driven as the
// windows drive the conversion object: open, choose, extract, generate, generate again.
#include <gtest/gtest.h>

#include "clips.h"
#include "gif_reader.h"
#include "output/conversion.h"

namespace output {
namespace {

TEST(EndToEnd, ClipToThumbnailsToAnimatedGifAndStills) {
  const std::string clip = testsupport::MakeClip(
      "output_bars64x48_10fps.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=2", "-pix_fmt", "yuv420p", "-g", "5"});
  Conversion conversion;
  ASSERT_EQ(conversion.Open(clip), OpenError::None);
  EXPECT_EQ(conversion.Facts().frameRate, 10);
  ConversionPlan& plan = conversion.Plan();
  ASSERT_EQ(plan.SetRange(0, 1'000'000), PlanError::None);
  ASSERT_EQ(plan.SetImagesPerSecond(5), PlanError::None);
  ASSERT_EQ(plan.SetSize(32, std::nullopt), PlanError::None);
  ASSERT_EQ(plan.SetGifQuality(GifQuality::Windows256, true), PlanError::None);
  const std::string dir = testsupport::MakeTempDir("endtoend");
  plan.SetDestination(true, dir);

  ConversionEvents quiet;  // no file exists, so no question is asked
  const ExtractionResult extracted = conversion.Extract(quiet);
  const FrameList& frames = conversion.Frames();
  // Every second frame of 20: 10 entries; the stretch 0..1 s keeps 6 of them (both ends).
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(extracted.Counters.IncludedCount, 6);
  EXPECT_TRUE(extracted.KeptFrames);
  EXPECT_EQ(frames[0].Thumbnail.width(), 100);
  EXPECT_NE(frames[0].Thumbnail.pixel(40, 30), (platform::Rgb{0, 0, 0}));
  ASSERT_TRUE(frames[0].Prepared);
  EXPECT_EQ(frames[0].Prepared->Picture.width(), 32);
  EXPECT_EQ(frames[0].Prepared->Picture.height(), 24);

  GenerationResult r = conversion.Generate(quiet);
  ASSERT_EQ(r.Written, (std::vector<std::string>{dir + "/output_bars64x48_10fps.gif"}));
  EXPECT_EQ(r.Failed, 0);
  EXPECT_TRUE(r.FromKeptFrames);
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(r.Written[0]);
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.screenWidth, 32);
  EXPECT_EQ(gif.screenHeight, 24);
  EXPECT_EQ(testsupport::CompositeFrames(gif).size(), 6u);

  // The output window's start button again, with another format: the kept frames serve again.
  ASSERT_EQ(plan.SetFormat(OutputFormat::Png), PlanError::None);
  r = conversion.Generate(quiet);
  EXPECT_EQ(r.Written.size(), 6u);
  EXPECT_EQ(r.Written.back(), dir + "/output_bars64x48_10fps5.png");
  EXPECT_TRUE(r.FromKeptFrames);

  // Once they are released, the generation decodes the stretch again.
  conversion.ReleaseKeptFrames();
  const std::string again = testsupport::MakeTempDir("endtoend-again");
  plan.SetDestination(true, again);
  r = conversion.Generate(quiet);
  EXPECT_EQ(r.Written.size(), 6u);
  for (const char* name : {"/output_bars64x48_10fps0.png", "/output_bars64x48_10fps5.png"})
    EXPECT_EQ(testsupport::ReadFileBytes(again + name), testsupport::ReadFileBytes(dir + name)) << name;
  EXPECT_FALSE(r.FromKeptFrames);
}

}  // namespace
}  // namespace output
