// Extraction and generation over a real clip decoded by the video source.
#include <gtest/gtest.h>

#include <atomic>

#include "clips.h"
#include "gif_reader.h"
#include "output/decoder_frame_source.h"
#include "output/extraction.h"
#include "output/generation.h"
#include "video/ff_decoder.h"

namespace output {
namespace {

TEST(EndToEnd, ClipToThumbnailsToAnimatedGifAndStills) {
  const std::string clip = testsupport::MakeClip(
      "output_bars64x48_10fps.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=2", "-pix_fmt", "yuv420p", "-g", "5"});
  video::TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.LastError();
  DecoderFrameSource source(decoder);

  ExtractionSettings extraction;
  extraction.RangeStart = 0;
  extraction.RangeEnd = 1'000'000;
  extraction.ClipFrameRate = 10;
  extraction.IPS = 5;
  FrameList frames;
  ExtractionCallbacks quiet;
  std::atomic<bool> cancel{false};
  const ExtractionResult extracted = ExtractFrames(source, extraction, frames, quiet, cancel);
  // Every second frame of 20: 10 entries; the stretch 0..1 s keeps 6 of them (both ends).
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(extracted.Counters.IncludedCount, 6);
  EXPECT_EQ(frames[0].Thumbnail.width(), 100);
  EXPECT_NE(frames[0].Thumbnail.pixel(40, 30), (platform::Rgb{0, 0, 0}));

  const std::string dir = testsupport::MakeTempDir("endtoend");
  GenerationSettings settings;
  settings.ToFolder = true;
  settings.DestinationFolder = dir;
  settings.VideoPath = clip;
  settings.ClipWidth = 64;
  settings.ClipHeight = 48;
  settings.ClipFrameRate = 10;
  settings.IPS = 5;
  settings.RangeStart = 0;
  settings.RangeEnd = 1'000'000;
  settings.PicWidth = 32;
  settings.PicHeight = 24;
  settings.Format = OutputFormat::AnimatedGif;
  settings.Quality = GifQuality::Windows256;
  GenerationCallbacks noWindow;  // no file exists, so no question is asked
  GenerationState state;
  GenerationResult r = Generate(source, frames, settings, noWindow, state);
  ASSERT_EQ(r.Written, (std::vector<std::string>{dir + "/output_bars64x48_10fps.gif"}));
  EXPECT_EQ(r.Failed, 0);
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(r.Written[0]);
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.screenWidth, 32);
  EXPECT_EQ(gif.screenHeight, 24);
  EXPECT_EQ(testsupport::CompositeFrames(gif).size(), 6u);

  settings.Format = OutputFormat::Png;
  r = Generate(source, frames, settings, noWindow, state);
  EXPECT_EQ(r.Written.size(), 6u);
  EXPECT_EQ(r.Written.back(), dir + "/output_bars64x48_10fps5.png");
}

}  // namespace
}  // namespace output
