// The GIF trials of the size search on pictures made here: a sample that is the whole stretch
// predicts the file and SSIM of the real encoding exactly; fewer colours, pixels or pictures
// cost SSIM and bytes; the bytes scale to the stretch; and a search over the trials ends with a
// file that fits.
#include "output/gif_trial_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "gif/hifi_fit.h"
#include "output/fit_search.h"
#include "output/picture_metrics.h"
#include "output/real_time_delays.h"

namespace output {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr double kRate = 12;

// Fine stripes under a smooth gradient, with a bright disc crossing them: detail that a
// smaller picture loses, colours a small palette loses, motion that fewer pictures lose.
std::vector<platform::Picture> MovingPictures(int count, int seed = 0) {
  std::vector<platform::Picture> pictures;
  for (int k = 0; k < count; ++k) {
    platform::Picture p(kWidth, kHeight, 32);
    const double cx = 10 + 6.0 * k, cy = 32 + 12 * std::sin(k * 0.7 + seed);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool stripe = ((x + y + seed) / 2) % 2 == 0;
        const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < 100;
        const auto r = static_cast<std::uint8_t>(disc ? 250 : (x * 255 / kWidth) / (stripe ? 1 : 2));
        const auto g = static_cast<std::uint8_t>(disc ? 220 : (y * 255 / kHeight + seed * 40) % 256);
        const auto b = static_cast<std::uint8_t>(disc ? 40 : (stripe ? 180 : 60));
        p.setPixel(x, y, {r, g, b});
      }
    pictures.push_back(std::move(p));
  }
  return pictures;
}

// One run of `count` pictures standing for a stretch that is exactly those pictures.
FitSample WholeStretch(int count, int seed = 0) {
  FitSample sample;
  sample.runs = {MovingPictures(count, seed)};
  sample.imagesPerSecond = kRate;
  sample.stretchSeconds = (count - 1) / kRate;
  return sample;
}

FitCandidate At(int level, int width = kWidth, int height = kHeight, double rate = kRate) {
  return FitCandidate{AnimatedFormat::Gif, width, height, rate, level};
}

TEST(GifTrialEncoder, ASampleOfTheWholeStretchPredictsTheFileAndItsSsimExactly) {
  const FitSample sample = WholeStretch(8);
  GifTrialEncoder encoder;
  encoder.StartSample(sample);
  for (int level : {3, encoder.Levels() - 1}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const TrialResult trial = encoder.Try(At(level), sample);

    // The same pictures encoded as the file would be, and measured independently.
    std::vector<platform::Picture> frames;
    for (const platform::Picture& p : sample.runs[0]) {
      platform::Picture copy(p.width(), p.height(), 24);
      for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) copy.setPixel(x, y, p.pixel(x, y));
      frames.push_back(std::move(copy));
    }
    const std::vector<int> real = RealTimeDelays(8, kRate, 8 / kRate);
    gif::TGIFImage doc;
    std::vector<platform::Picture> shown;
    gif::EncodeHighFidelity(frames, std::vector<std::uint32_t>(real.begin(), real.end()), encoder.Settings(level), doc,
                            std::uint16_t{0}, nullptr, &shown);
    FidelityTally tally;
    for (std::size_t i = 0; i < frames.size(); ++i) tally.Add(sample.runs[0][i], shown[i]);
    EXPECT_EQ(trial.bytes, gif::EncodedSize(doc));
    EXPECT_DOUBLE_EQ(trial.ssim, tally.Ssim());
  }
}

TEST(GifTrialEncoder, FewerColoursPixelsOrPicturesCostSsim) {
  const FitSample sample = WholeStretch(8);
  GifTrialEncoder encoder;
  encoder.StartSample(sample);
  const TrialResult best = encoder.Try(At(0), sample);
  EXPECT_GT(best.ssim, 0.9);
  struct Case {
    const char* name;
    FitCandidate candidate;
    bool smaller;  // whether the file must be smaller too
  };
  const Case cases[] = {
      {"the lowest level", At(encoder.Levels() - 1), true},
      // Fine stripes made smaller blur into shades that take dithering: the file need not shrink.
      {"two thirds of the sides", At(0, 64, 43), false},
      {"half the pictures", At(0, kWidth, kHeight, kRate / 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TrialResult worse = encoder.Try(c.candidate, sample);
    if (c.smaller) {
      EXPECT_LT(worse.bytes, best.bytes);
    }
    EXPECT_LT(worse.ssim, best.ssim);
    EXPECT_GT(worse.ssim, 0.0);
  }
}

TEST(GifTrialEncoder, BytesScaleFromTheSampleToTheStretch) {
  FitSample sample = WholeStretch(6);
  GifTrialEncoder encoder;
  encoder.StartSample(sample);
  const TrialResult whole = encoder.Try(At(3), sample);
  // The same pictures standing for a stretch about three times as long (17 pictures at 12 a
  // second against 6): the per-picture part grows by as much, the file's own part does not.
  sample.stretchSeconds = 16 / kRate;
  const TrialResult longer = encoder.Try(At(3), sample);
  const double perPicture = static_cast<double>(whole.bytes - gif::kHifiFixedBytes) / 6;
  EXPECT_NEAR(static_cast<double>(longer.bytes - gif::kHifiFixedBytes), perPicture * 17, 1.0);
  EXPECT_EQ(longer.ssim, whole.ssim);

  // Two runs: each encoded as a file of its own, the file's part counted once.
  FitSample two;
  two.runs = {MovingPictures(3, 0), MovingPictures(3, 1)};
  two.imagesPerSecond = kRate;
  two.stretchSeconds = 5 / kRate;
  const TrialResult split = encoder.Try(At(3), two);
  std::uint64_t runs = 0;
  for (int seed : {0, 1}) {
    FitSample one;
    one.runs = {MovingPictures(3, seed)};
    one.imagesPerSecond = kRate;
    one.stretchSeconds = 2 / kRate;
    GifTrialEncoder alone;
    alone.StartSample(one);
    runs += alone.Try(At(3), one).bytes - gif::kHifiFixedBytes;
  }
  EXPECT_EQ(split.bytes, gif::kHifiFixedBytes + runs);
}

TEST(GifTrialEncoder, ANewSampleIsNotJudgedByThePalettesOfTheOldOne) {
  const FitSample first = WholeStretch(4, 0);
  const FitSample second = WholeStretch(4, 3);
  GifTrialEncoder used;
  used.StartSample(first);
  used.Try(At(2), first);
  used.StartSample(second);
  GifTrialEncoder fresh;
  fresh.StartSample(second);
  EXPECT_EQ(used.Try(At(2), second), fresh.Try(At(2), second));
}

TEST(GifTrialEncoder, RefusesWhatTheSampleCannotShow) {
  const FitSample sample = WholeStretch(4);
  GifTrialEncoder encoder;
  encoder.StartSample(sample);
  const FitCandidate refused[] = {
      {AnimatedFormat::WebP, kWidth, kHeight, kRate, 0}, At(0, kWidth + 1, kHeight), At(0, kWidth, kHeight, kRate + 1),
      At(-1), At(encoder.Levels()), At(0, 0, kHeight),
  };
  for (const FitCandidate& c : refused)
    EXPECT_THROW(encoder.Try(c, sample), std::invalid_argument) << c.width << "x" << c.height << " level " << c.level;
  EXPECT_THROW(encoder.Try(At(0), FitSample{}), std::invalid_argument);
}

TEST(GifTrialEncoder, ASearchOverItsTrialsEndsWithAFileThatFits) {
  const FitSample sample = WholeStretch(8);
  GifTrialEncoder encoder;
  encoder.StartSample(sample);
  // A limit between the smallest file and the best one.
  const std::uint64_t best = encoder.Try(At(0), sample).bytes;
  FitRequest request;
  request.preset = CustomSizePreset(best / 2, {AnimatedFormat::Gif}, kRate);
  request.clipWidth = kWidth;
  request.clipHeight = kHeight;
  request.stretchSeconds = sample.stretchSeconds;
  request.maxTrials = 12;
  const FitPlan plan = PlanFit(request);
  ASSERT_EQ(plan.LargestSize(), (FitSize{kWidth, kHeight}));
  const FitResult result = SearchFit(request, plan, sample, {&encoder});
  ASSERT_TRUE(result.fits);
  EXPECT_LE(result.predicted.bytes, result.targetBytes);
  EXPECT_LE(result.trials.size(), 12u);
  EXPECT_EQ(result.qualityText, encoder.DescribeLevel(result.choice.level));
  // The sample is the stretch: the full file is the predicted one, and it fits.
  GifTrialEncoder again;
  const FitResult repeat = SearchFit(request, plan, sample, {&again});
  EXPECT_EQ(repeat.choice, result.choice);
  EXPECT_EQ(repeat.predicted, result.predicted);
  const FitCorrection correction = CorrectAfterFull(result, plan, [&](AnimatedFormat) { return encoder.Levels(); },
                                                    {{result.choice, result.predicted.bytes}});
  EXPECT_EQ(correction.kind, FitCorrection::Kind::Fits);
}

}  // namespace
}  // namespace output
