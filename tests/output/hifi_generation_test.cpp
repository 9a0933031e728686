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

namespace output {
namespace {

namespace fs = std::filesystem;
using output::testing::AllIncluded;
using output::testing::FakeFrameSource;
using output::testing::FrameColour;

struct RecordingCallbacks : GenerationCallbacks {
  std::vector<std::pair<MessageMode, std::string>> shown;
  MessageReply ShowMessage(MessageMode mode, const std::string& text, const std::string&) override {
    shown.emplace_back(mode, text);
    return {};
  }
};

class HifiGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("hifi-generation");
    s_ = output::testing::FakeClipSettings(dir_, OutputFormat::AnimatedGif, GifQuality::HighFidelity);
  }
  GenerationResult Run(int frames) {
    FakeFrameSource source(25, 100, 16, 12);
    GenerationState state;
    return Generate(source, AllIncluded(frames), s_, callbacks_, state);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  // The pictures generation makes of the fake clip's first frames at the output size.
  static std::vector<platform::Picture> Frames(int count) {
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
  const GenerationResult full = Run(8);
  ASSERT_EQ(full.Outcome, GenerationOutcome::Finished);
  const std::int64_t fullSize = full.GifBytes;
  ASSERT_GT(fullSize, 0);
  fs::remove(dir_ + "/clip.gif");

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
  ASSERT_FALSE(callbacks_.shown.empty());
  EXPECT_EQ(callbacks_.shown.back().first, MessageMode::OkOnly);
  EXPECT_EQ(callbacks_.shown.back().second, none.Message);
}

TEST_F(HifiGeneration, EstimateFromEveryFrameIsTheFileSize) {
  struct Case {
    GifQuality quality;
    bool dither;
  };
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
    EXPECT_EQ(EstimateAnimatedGifSize(Frames(7), 7, c.quality, c.dither), static_cast<std::uint64_t>(r.GifBytes));
    fs::remove(dir_ + "/clip.gif");
  }
}

TEST(GifSizeEstimate, ScalesWithTheFrameCount) {
  // Frames that each change everything cost about the same: a sample of some of them
  // predicts the whole within a few percent.
  std::vector<platform::Picture> all;
  for (int k = 0; k < 12; ++k) {
    platform::Picture p(40, 30, 24);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        p.setPixel(x, y, platform::Rgb{static_cast<std::uint8_t>((x * 7 + k * 31) % 256),
                                       static_cast<std::uint8_t>((y * 9 + k * 17) % 256),
                                       static_cast<std::uint8_t>((x * y + k * 5) % 256)});
    all.push_back(std::move(p));
  }
  const std::vector<platform::Picture> sample(all.begin(), all.begin() + 4);
  for (GifQuality q : {GifQuality::HighFidelity, GifQuality::Windows256}) {
    const double whole = static_cast<double>(EstimateAnimatedGifSize(all, 12, q, true));
    const double guessed = static_cast<double>(EstimateAnimatedGifSize(sample, 12, q, true));
    EXPECT_NEAR(guessed / whole, 1.0, 0.15) << static_cast<int>(q);
    EXPECT_GT(EstimateAnimatedGifSize(sample, 24, q, true), EstimateAnimatedGifSize(sample, 12, q, true));
  }
  EXPECT_EQ(EstimateAnimatedGifSize({}, 12, GifQuality::HighFidelity, true), 0u);
  EXPECT_EQ(EstimateAnimatedGifSize(sample, 0, GifQuality::HighFidelity, true), 0u);
}

}  // namespace
}  // namespace output
