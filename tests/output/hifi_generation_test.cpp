// Generation in High Fidelity: the animated GIF it writes, the size limit on both sides of
// what is possible, the measures, and the size estimate the output window shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "clips.h"
#include "fake_clip_settings.h"
#include "fake_frame_source.h"
#include "gif_reader.h"
#include "output/generation.h"
#include "output/gif_size_estimate.h"
#include "scripted_events.h"

namespace output {
namespace {

namespace fs = std::filesystem;
using output::testing::AllIncluded;
using output::testing::FakeFrameSource;
using output::testing::FrameColour;
using output::testing::TimedFrameSource;

using RecordingCallbacks = output::testing::ScriptedEvents;

// Each test gets a fresh temporary folder and settings for an animated GIF in High Fidelity. Tests
// change s_ and then call Run, which generates anew every time. callbacks_ is shared across those
// runs, so its shown list keeps growing, and checks read its last entry.
class HifiGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("hifi-generation");
    s_ = output::testing::FakeClipSettings(dir_, OutputFormat::AnimatedGif, GifQuality::HighFidelity);
  }
  // A fresh GenerationState on each call means nothing carries over from an earlier run except the
  // files in dir_ and callbacks_. The 16 and 12 match the picture size that Frames builds for the
  // estimate comparison.
  GenerationResult Run(int frames) {
    FakeFrameSource source(25, 100, 16, 12);
    GenerationState state;
    return Generate(source, AllIncluded(frames), s_, callbacks_, state);
  }
  // Only names directly inside dir_ are listed, without recursion. This is enough to prove that a
  // refused generation left no file behind.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  // The pictures generation makes of the fake clip's first frames at the output size.
  static std::vector<platform::Picture> Frames(int count) {
    // Each picture is one flat colour, FrameColour(k), the same colour the source's frame k is
    // checked to show in the written GIF.
    std::vector<platform::Picture> pictures;
    for (int k = 0; k < count; ++k) {
      platform::Picture p(16, 12, 24);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) p.setPixel(x, y, FrameColour(k));
      pictures.push_back(std::move(p));
    }
    return pictures;
  }

  std::string dir_;
  GenerationSettings s_;
  RecordingCallbacks callbacks_;
};

TEST_F(HifiGeneration, FlatFramesComeOutExactWithTheirTimingAndFileFacts) {
  // A delay of 0.3 s comes out as 30 hundredths on every frame, as the loop and r.GifDelays check.
  s_.DelayText = "0.3";
  s_.Measure = true;
  const GenerationResult r = Run(6);
  ASSERT_EQ(r.Outcome, GenerationOutcome::Finished) << r.Message;
  ASSERT_EQ(r.Written, (std::vector<std::string>{dir_ + "/clip.gif"}));
  const auto bytes = testsupport::ReadFileBytes(dir_ + "/clip.gif");
  const testsupport::DecodedGif gif = testsupport::DecodeGifBytes(bytes);
  ASSERT_TRUE(gif.ok) << gif.error;
  const std::vector<platform::Picture> shown = testsupport::CompositeFrames(gif);
  ASSERT_EQ(shown.size(), 6u);
  // Checking the corners (0,0) and (15,11) covers both ends of the 16 x 12 picture, so a frame
  // shifted or partly wrong would fail.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(shown[static_cast<std::size_t>(k)].pixel(0, 0), FrameColour(k)) << k;
    EXPECT_EQ(shown[static_cast<std::size_t>(k)].pixel(15, 11), FrameColour(k)) << k;
    EXPECT_EQ(gif.frames[static_cast<std::size_t>(k)].delay, 30);
  }
  EXPECT_EQ(gif.loopCount, 0);
  EXPECT_EQ(r.GifBytes, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(r.GifFrames, 6);
  EXPECT_EQ(r.GifDelays, std::vector<int>(6, 30));
  EXPECT_TRUE(r.Measured);
  EXPECT_EQ(r.Psnr, 99.0);  // every colour exact
  EXPECT_NEAR(r.Ssim, 1.0, 1e-9);
  EXPECT_TRUE(r.FitChoice.empty());
}

TEST_F(HifiGeneration, MaxBytesWritesAFittingFileOrNothing) {
  // The unlimited run gives the size that the limited runs are measured against.
  const GenerationResult full = Run(8);
  ASSERT_EQ(full.Outcome, GenerationOutcome::Finished);
  const std::int64_t fullSize = full.GifBytes;
  ASSERT_GT(fullSize, 0);
  // Removing the file keeps dir_ empty between runs, which the final Files().empty() check relies
  // on to show that the refused run wrote nothing.
  fs::remove(dir_ + "/clip.gif");

  // With the limit equal to the unlimited file's size, the search can still choose the full
  // palette, so the chosen fit must keep 256 colours.
  s_.MaxBytes = static_cast<std::uint64_t>(fullSize);
  const GenerationResult fits = Run(8);
  ASSERT_EQ(fits.Outcome, GenerationOutcome::Finished) << fits.Message;
  EXPECT_LE(fits.GifBytes, fullSize);
  EXPECT_NE(fits.FitChoice.find("256 colours"), std::string::npos) << fits.FitChoice;  // nothing given up
  fs::remove(dir_ + "/clip.gif");

  s_.MaxBytes = 40;  // less than a GIF header with one frame
  const GenerationResult none = Run(8);
  EXPECT_EQ(none.Outcome, GenerationOutcome::DoesNotFit);
  EXPECT_TRUE(none.Written.empty());
  EXPECT_TRUE(Files().empty());
  EXPECT_NE(none.Message.find("does not fit in 40 bytes"), std::string::npos) << none.Message;
  // The last notice shown must carry the DoesNotFit code and exactly the result's message, so the
  // window and the result agree.
  ASSERT_FALSE(callbacks_.shown.empty());
  EXPECT_EQ(callbacks_.shown.back().kind, output::testing::Shown::Kind::Notice);
  EXPECT_EQ(callbacks_.shown.back().code, NoticeCode::DoesNotFit);
  EXPECT_EQ(callbacks_.shown.back().text, none.Message);
}

TEST_F(HifiGeneration, EstimateFromEveryFrameIsTheFileSize) {
  struct Case {
    GifQuality quality;
    bool dither;
  };
  // Windows20 is run without dithering and the others with it, so the estimate is compared against
  // the written size on both dither settings.
  const std::vector<Case> cases = {{GifQuality::HighFidelity, true},
                                   {GifQuality::BestQuality, true},
                                   {GifQuality::Windows20, false},
                                   {GifQuality::Netscape216, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.quality));
    s_.Quality = c.quality;
    s_.DitherColor = c.dither;
    const GenerationResult r = Run(7);
    ASSERT_EQ(r.Outcome, GenerationOutcome::Finished);
    // The count passed equals the number of pictures, so the estimate is not scaled and must equal
    // the written file's byte count exactly.
    EXPECT_EQ(EstimateAnimatedGifSize(Frames(7), 7, c.quality, c.dither), static_cast<std::uint64_t>(r.GifBytes));
    fs::remove(dir_ + "/clip.gif");
  }
}

TEST(GifSizeEstimate, ScalesWithTheFrameCount) {
  // Frames that each change everything cost about the same: a sample of some of them
  // predicts the whole within a few percent.
  std::vector<platform::Picture> all;
  // Every channel shifts with k, so each 40 x 30 frame differs from the previous one at every
  // pixel, which keeps the per-frame cost roughly even.
  for (int k = 0; k < 12; ++k) {
    platform::Picture p(40, 30, 24);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        p.setPixel(x, y, platform::Rgb{static_cast<std::uint8_t>((x * 7 + k * 31) % 256),
                                       static_cast<std::uint8_t>((y * 9 + k * 17) % 256),
                                       static_cast<std::uint8_t>((x * y + k * 5) % 256)});
    all.push_back(std::move(p));
  }
  // Four of the twelve frames, scaled to twelve, must land within 15% of the estimate from all
  // twelve. Doubling the count to 24 must raise the estimate.
  const std::vector<platform::Picture> sample(all.begin(), all.begin() + 4);
  for (GifQuality q : {GifQuality::HighFidelity, GifQuality::Windows256}) {
    const double whole = static_cast<double>(EstimateAnimatedGifSize(all, 12, q, true));
    const double guessed = static_cast<double>(EstimateAnimatedGifSize(sample, 12, q, true));
    EXPECT_NEAR(guessed / whole, 1.0, 0.15) << static_cast<int>(q);
    EXPECT_GT(EstimateAnimatedGifSize(sample, 24, q, true), EstimateAnimatedGifSize(sample, 12, q, true));
  }
  // An empty sample or a count of zero gives 0 rather than a header-only size.
  EXPECT_EQ(EstimateAnimatedGifSize({}, 12, GifQuality::HighFidelity, true), 0u);
  EXPECT_EQ(EstimateAnimatedGifSize(sample, 0, GifQuality::HighFidelity, true), 0u);
}

// The sample is the first run of included entries from the strip's first included one, at
// most the number asked for.
TEST(GifSizeEstimate, TheSampleIsTheFirstRunOfIncludedEntries) {
  struct Row {
    const char* what;
    std::vector<bool> included;
    std::int64_t leadingExcluded;
    std::size_t most;
    std::vector<std::size_t> picks;
  };
  // In "from the first included past LeadingExcluded", entry 0 is excluded while LeadingExcluded
  // is 0, yet the sample still starts at entry 1. In "ends at a gap", entry 3 is included but
  // follows the gap at entry 2, so it is left out.
  const Row rows[] = {
      {"all included", {true, true, true, true}, 0, 8, {0, 1, 2, 3}},
      {"at most three", {true, true, true, true}, 0, 3, {0, 1, 2}},
      {"after the pre-roll", {false, false, true, true, true}, 2, 8, {2, 3, 4}},
      {"ends at a gap", {true, true, false, true}, 0, 8, {0, 1}},
      {"from the first included past LeadingExcluded", {false, true, true}, 0, 8, {1, 2}},
      {"nothing included", {false, false}, 0, 8, {}},
  };
  for (const Row& row : rows) {
    FrameList frames(row.included.size());
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i].Included = row.included[i];
    StripCounters strip;
    strip.LeadingExcluded = row.leadingExcluded;
    EXPECT_EQ(SampleEntries(frames, strip, row.most), row.picks) << row.what;
  }
}

// Without kept pictures, the sample's frames are decoded again and found by their entries'
// times: the pictures are those of the entries, prepared with the look.
TEST(GifSizeEstimate, TheSamplesFramesAreTheEntriesFramesDecodedAgain) {
  std::vector<platform::Microseconds> times;
  // Frame k sits at k × 40,000 µs, so entry frame 12 is at 480,000 µs, which is 0.48 s.
  for (int k = 0; k < 40; ++k) times.push_back(k * 40'000);  // 25 frames per second
  TimedFrameSource source(times, 10);
  FrameList frames(4);
  const int entryFrames[] = {12, 14, 16, 18};  // every second frame from 0.48 s
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i].Included = true;
    frames[i].Time = times[static_cast<std::size_t>(entryFrames[i])];
  }
  const FrameLook look{8, 6, ResizeFilter::Sawtooth, "None"};
  // Picks 1, 2 and 3 are entries 1 to 3, whose frames are 14, 16 and 18. That is why the check
  // reads entryFrames[i + 1].
  const std::vector<platform::Picture> sample = SamplePictures(source, frames, {1, 2, 3}, look);
  ASSERT_EQ(sample.size(), 3u);
  for (std::size_t i = 0; i < sample.size(); ++i) {
    EXPECT_EQ(sample[i].width(), 8);
    EXPECT_EQ(sample[i].height(), 6);
    // Pixel (4, 3) is the middle of the 8 x 6 picture made with the look.
    EXPECT_EQ(sample[i].pixel(4, 3), FrameColour(entryFrames[i + 1])) << i;
  }
  // Kept pictures of the look are taken as they are, and nothing is decoded.
  for (std::size_t i = 1; i < 4; ++i) {
    auto kept = std::make_shared<PreparedFrame>();
    kept->Look = look;
    kept->Picture = platform::Picture(8, 6, 24);
    // Each kept picture is filled with its own byte value i, so taking the wrong entry's picture
    // would fail the equality check.
    kept->Picture.fill(static_cast<std::uint8_t>(i));
    frames[i].Prepared = kept;
  }
  // The seek count is saved first, so an unchanged count afterwards proves that no frame was
  // decoded.
  const int seeks = source.seeks;
  const std::vector<platform::Picture> keptSample = SamplePictures(source, frames, {1, 2, 3}, look);
  ASSERT_EQ(keptSample.size(), 3u);
  EXPECT_EQ(keptSample[2], frames[3].Prepared->Picture);
  EXPECT_EQ(source.seeks, seeks);
  // Entries without times cannot be found again.
  frames[1].Prepared.reset();
  frames[1].Time = platform::NoTimestamp;
  EXPECT_TRUE(SamplePictures(source, frames, {1, 2, 3}, look).empty());
}

}  // namespace
}  // namespace output
