// The size search over fake trial encoders whose files and SSIM follow a formula: what the
// plan offers (sizes within the box and the clip, rates within the clip and the most
// pictures), what the search chooses when everything fits, when nothing does, when files
// shrink with every step and when they do not, how many trials it spends, and the step down
// after a full encode that missed.
#include "output/fit_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "output/real_time_delays.h"

namespace output {
namespace {

using F = AnimatedFormat;

DestinationPreset PresetFor(std::uint64_t bytes, std::vector<AnimatedFormat> formats, double rate = 15, int boxWidth = 0,
                            int boxHeight = 0, int frames = 0) {
  // The name is the one every expected problem text below quotes ("Test place"), and a box side or
  // frame count of 0 leaves that limit off, as the "no box" case of the plan test shows.
  DestinationPreset preset = CustomSizePreset(bytes, std::move(formats), rate);
  preset.name = "Test place";
  preset.maxWidth = boxWidth;
  preset.maxHeight = boxHeight;
  preset.maxFrames = frames;
  return preset;
}

// Defaults describe a 1280×720 clip at 30 frames a second over a 10 s stretch; the kept size, the
// kept rate and maxTrials stay at FitRequest's own defaults unless a test sets them.
FitRequest RequestFor(DestinationPreset preset, int width = 1280, int height = 720, double seconds = 10, double clipRate = 30) {
  FitRequest request;
  request.preset = std::move(preset);
  request.clipWidth = width;
  request.clipHeight = height;
  request.stretchSeconds = seconds;
  request.clipRate = clipRate;
  return request;
}

// A sample of one picture of the plan's largest size: fakes look only at its size and rate.
// Samples are kept for the tests that ask for the same again: large pictures take a while
// to make.
const FitSample& SampleFor(const FitPlan& plan, double seconds) {
  // The cache lives for the whole test program and is keyed by largest size, highest rate and
  // seconds; std::map keeps references to its entries valid across later inserts, so the reference
  // returned here stays good.
  static std::map<std::tuple<int, int, double, double>, FitSample> made;
  const auto key = std::make_tuple(plan.LargestSize().width, plan.LargestSize().height, plan.HighestRate(), seconds);
  auto found = made.find(key);
  if (found == made.end()) {
    FitSample sample;
    // One run of one 24-bit picture is enough because the fakes read only the sample's size and
    // rate; it must be the plan's largest size and highest rate, since FakeEncoder::Try expects
    // every candidate to be within them.
    sample.runs = {{platform::Picture(plan.LargestSize().width, plan.LargestSize().height, 24)}};
    sample.imagesPerSecond = plan.HighestRate();
    sample.stretchSeconds = seconds;
    found = made.emplace(key, std::move(sample)).first;
  }
  return found->second;
}

// A trial encoder whose results come from a formula of the candidate.
class FakeEncoder : public TrialEncoder {
 public:
  using Model = std::function<TrialResult(const FitCandidate&)>;
  // The model alone decides each result, so the same candidate always gives the same bytes and
  // SSIM, which the repeat-search and brute-force tests rely on.
  FakeEncoder(AnimatedFormat format, int levels, Model model) : format_(format), levels_(levels), model_(std::move(model)) {}
  AnimatedFormat Format() const override { return format_; }
  int Levels() const override { return levels_; }
  std::string DescribeLevel(int level) const override { return "level " + std::to_string(level); }
  // Counts how often the search prepares a sample for this encoder; the everything-fits test
  // expects one per encoder per search.
  void StartSample(const FitSample&) override { ++starts; }
  // Every candidate is recorded before it is checked, so the counts in `tried` include candidates
  // that break the range rules; the checks hold the search to the encoder's format, the sample's
  // size and rate, and levels 0 to Levels() - 1.
  TrialResult Try(const FitCandidate& c, const FitSample& sample) override {
    tried.push_back(c);
    EXPECT_EQ(c.format, format_);
    EXPECT_LE(c.width, sample.Width());
    EXPECT_LE(c.height, sample.Height());
    EXPECT_LE(c.imagesPerSecond, sample.imagesPerSecond);
    EXPECT_GE(c.level, 0);
    EXPECT_LT(c.level, levels_);
    return model_(c);
  }
  // Candidates in the order the search tried them; BruteForceBest also appends here, which is why
  // it clears the list afterwards.
  std::vector<FitCandidate> tried;
  int starts = 0;

 private:
  AnimatedFormat format_;
  int levels_;
  Model model_;
};

// Files grow with the pixels a second and shrink by `shrink` a level; SSIM falls with fewer
// pixels, fewer pictures and every level.
FakeEncoder::Model Smooth(double bytesPerPixel, double shrink, double levelCost, double seconds = 10) {
  // Example: 1.0 byte a pixel, 1280×720 at 15 images/s for 10 s at level 0 gives 921600 × 15 × 10
  // = 138,240,000 bytes, and SSIM 1 − 0.2/√47.08 − 0.004 × 15 ≈ 0.911.
  return [=](const FitCandidate& c) {
    const double pixels = static_cast<double>(c.width) * c.height;
    const double bytes = bytesPerPixel * pixels * c.imagesPerSecond * seconds * std::pow(shrink, c.level);
    const double ssim = 1 - 0.2 / std::sqrt(1 + pixels / 20000) - 0.004 * (30 - c.imagesPerSecond) - levelCost * c.level;
    return TrialResult{static_cast<std::uint64_t>(bytes), ssim};
  };
}

// A number from 0 to 1 that the candidate alone decides.
double Noise(const FitCandidate& c, std::uint64_t salt) {
  // The rate is multiplied by 10 before mixing so that rates a tenth apart, such as 4.9 and 5,
  // give different numbers; the salt lets one test draw several independent noise patterns from
  // the same candidates.
  std::uint64_t h = salt ^ (static_cast<std::uint64_t>(c.width) * 73856093u) ^ (static_cast<std::uint64_t>(c.height) * 19349663u) ^
                    (static_cast<std::uint64_t>(c.imagesPerSecond * 10) * 83492791u) ^ (static_cast<std::uint64_t>(c.level) * 2654435761u);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  // h % 10007 lies in 0 to 10006, so dividing by 10006 gives a number from 0 to 1, both ends
  // included.
  return static_cast<double>(h % 10007) / 10006.0;
}

// The best SSIM of any fitting candidate of the plan, found by trying every one.
double BruteForceBest(const FitPlan& plan, const FitSample& sample, const std::vector<FakeEncoder*>& encoders,
                      std::uint64_t target) {
  // Stays at −1 when no candidate of any encoder comes in at or under the target.
  double best = -1;
  for (FakeEncoder* encoder : encoders)
    for (const FitSize& size : plan.sizes)
      for (double rate : plan.rates)
        for (int level = 0; level < encoder->Levels(); ++level) {
          // Going through Try runs the fake's range checks on every combination as well, and
          // appends each one to `tried`.
          const TrialResult r = encoder->Try({encoder->Format(), size.width, size.height, rate, level}, sample);
          if (r.bytes <= target) best = std::max(best, r.ssim);
        }
  // Cleared so that `tried` afterwards holds only what a search asked for.
  for (FakeEncoder* encoder : encoders) encoder->tried.clear();
  return best;
}

// Order matters: the same trials in a different order count as different; the fits flags are not
// compared.
bool SameTrials(const FitResult& a, const FitResult& b) {
  if (a.trials.size() != b.trials.size()) return false;
  for (std::size_t i = 0; i < a.trials.size(); ++i)
    if (!(a.trials[i].candidate == b.trials[i].candidate) || !(a.trials[i].result == b.trials[i].result)) return false;
  return true;
}

// Every promise a result makes about its trials and its choice.
void ExpectConsistent(const FitResult& result) {
  // Fits is judged against targetBytes, not maxBytes, and when the result fits no fitting trial
  // may have a higher SSIM than the predicted one.
  const FitTrial* chosen = nullptr;
  for (const FitTrial& t : result.trials) {
    EXPECT_EQ(t.fits, t.result.bytes <= result.targetBytes);
    if (t.candidate == result.choice) chosen = &t;
    if (result.fits && t.fits) {
      EXPECT_LE(t.result.ssim, result.predicted.ssim);
    }
  }
  // An ASSERT in a void helper only returns from the helper, so the checks on the choice below are
  // skipped when the choice was never tried.
  ASSERT_NE(chosen, nullptr) << "the choice was never tried";
  EXPECT_EQ(chosen->result, result.predicted);
  EXPECT_EQ(chosen->fits, result.fits);
  for (std::size_t i = 0; i < result.trials.size(); ++i)
    for (std::size_t j = i + 1; j < result.trials.size(); ++j)
      EXPECT_FALSE(result.trials[i].candidate == result.trials[j].candidate) << "a candidate tried twice";
}

TEST(FitPlan, SizesAndRatesKeepToTheClipThePresetAndItsMostPictures) {
  struct Case {
    const char* name;
    FitRequest request;
    FitSize largest;
    std::vector<double> rates;
  };
  // Worked cases: the tall 1080×1920 clip in a 1280×1080 box is held by the height, 1080 × 1080 /
  // 1920 = 607.5, so 608 wide; the lists show the top rate, then about two thirds and half of it
  // to one decimal, as 15, 10, 7.5 and 8, 5.3, 4.
  const Case cases[] = {
      {"no box: the clip's size at the preset's rate", RequestFor(PresetFor(10000000, {F::Gif})), {1280, 720}, {15, 10, 7.5}},
      {"a box: the clip's proportion inside it", RequestFor(PresetFor(128000, {F::Gif}, 10, 128, 128)), {128, 72}, {10, 6.7, 5}},
      {"a clip smaller than the box is not made larger", RequestFor(PresetFor(128000, {F::Gif}, 10, 1280, 1080), 320, 240),
       {320, 240}, {10, 6.7, 5}},
      {"a tall clip in a wide box", RequestFor(PresetFor(15000000, {F::Gif}, 15, 1280, 1080), 1080, 1920), {608, 1080}, {15, 10, 7.5}},
      {"no more pictures a second than the clip has", RequestFor(PresetFor(10000000, {F::Gif}), 640, 360, 10, 8), {640, 360}, {8, 5.3, 4}},
      // 50 pictures over 10 s: 4.9 a second gives 50, 5 would give 51.
      {"the most pictures lower the rate", RequestFor(PresetFor(128000, {F::Gif}, 10, 128, 128, 50)), {128, 72}, {4.9, 3.3, 2.5}},
      {"a stretch of no length", RequestFor(PresetFor(128000, {F::Gif}, 10, 0, 0, 50), 64, 64, 0), {64, 64}, {10, 6.7, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FitPlan plan = PlanFit(c.request);
    ASSERT_TRUE(plan.problem.empty()) << plan.problem;
    ASSERT_FALSE(plan.sizes.empty());
    EXPECT_EQ(plan.LargestSize(), c.largest);
    EXPECT_EQ(plan.rates, c.rates);
    const DestinationPreset& p = c.request.preset;
    // Every rate offered must keep the stretch within the preset's most pictures when it has one.
    for (double rate : plan.rates) {
      if (p.maxFrames > 0) {
        EXPECT_LE(PicturesInStretch(c.request.stretchSeconds, rate), p.maxFrames);
      }
    }
    const int largestSide = std::max(c.largest.width, c.largest.height);
    for (std::size_t i = 0; i < plan.sizes.size(); ++i) {
      const FitSize& size = plan.sizes[i];
      // Each size about four fifths of the one before, down to an eighth of the largest and
      // no less than 32 pixels on the longer side.
      const int side = std::max(size.width, size.height);
      // The floor is an eighth of the largest longer side, at least 32 but never above the largest
      // itself: 1280 gives 160, 128 gives 32, and 64 gives 32.
      EXPECT_GE(side, std::min(largestSide, std::max(32, largestSide / 8)));
      if (i > 0) {
        // Within a pixel of four fifths of the size before, as 1280 then 1024.
        EXPECT_NEAR(side, 0.8 * std::max(plan.sizes[i - 1].width, plan.sizes[i - 1].height), 1.0);
      }
      // The proportion stays that of the largest size: the shorter side is the longer one's
      // share, rounded.
      if (c.largest.width >= c.largest.height) {
        // The shorter side may be off by at most half a pixel from the exact share: a width of
        // 1024 at 1280×720 needs a height of 576.
        EXPECT_NEAR(static_cast<double>(size.width) * c.largest.height / c.largest.width, size.height, 0.5 + 1e-9);
      } else {
        EXPECT_NEAR(static_cast<double>(size.height) * c.largest.width / c.largest.height, size.width, 0.5 + 1e-9);
      }
    }
    // The next step down would pass the smallest allowed.
    const int smallestSide = std::max(plan.sizes.back().width, plan.sizes.back().height);
    // At 32 or less there is no room for a ladder, so the check that the list stops at the last
    // step above the floor is skipped.
    if (largestSide > 32) {
      EXPECT_LT(std::lround(0.8 * smallestSide), std::max(32, largestSide / 8));
    }
  }
}

// A size and rate the user keeps are offered alone, as the single size and single rate of the
// plan.
TEST(FitPlan, ASizeOrRateTheUserSetIsTheOnlyOneAndMustKeepToThePreset) {
  FitRequest kept = RequestFor(PresetFor(10000000, {F::Gif}, 15, 1280, 1080));
  kept.width = 480;
  kept.height = 270;
  kept.imagesPerSecond = 12;
  FitPlan plan = PlanFit(kept);
  ASSERT_TRUE(plan.problem.empty()) << plan.problem;
  EXPECT_EQ(plan.sizes, (std::vector<FitSize>{{480, 270}}));
  EXPECT_EQ(plan.rates, (std::vector<double>{12}));

  struct Case {
    const char* name;
    std::function<void(FitRequest&)> change;
    const char* problem;
  };
  // The commas inside the lambdas are the comma operator, so both fields are set; 15 images/s over
  // 10 s gives the 151 pictures the message quotes, and 0.1 images/s over 60 s still gives more
  // than 5.
  const Case cases[] = {
      {"a size over the box", [](FitRequest& r) { r.width = 1920, r.height = 1080; },
       "1920×1080 is larger than the 1280×1080 Test place takes."},
      {"a rate with too many pictures", [](FitRequest& r) { r.preset.maxFrames = 50, r.imagesPerSecond = 15; },
       "At 15 images/s the stretch gives 151 pictures; Test place takes at most 50."},
      {"a stretch too long for the most pictures", [](FitRequest& r) { r.preset.maxFrames = 5, r.stretchSeconds = 60; },
       "The stretch is too long for Test place: it takes at most 5 pictures, and even 0.1 images/s gives more."},
      {"half a size", [](FitRequest& r) { r.width = 480; }, "A size to keep needs a width and a height."},
      {"no clip size", [](FitRequest& r) { r.clipWidth = 0; }, "The clip has no picture size to fit."},
      {"a rate of nothing", [](FitRequest& r) { r.imagesPerSecond = 0; }, "The images per second to keep are not a rate."},
  };
  for (const Case& c : cases) {
    FitRequest request = RequestFor(PresetFor(10000000, {F::Gif}, 15, 1280, 1080));
    // Each case starts from a fresh request; the plan must then carry the problem text and neither
    // sizes nor rates.
    c.change(request);
    plan = PlanFit(request);
    EXPECT_EQ(plan.problem, c.problem) << c.name;
    EXPECT_TRUE(plan.sizes.empty() && plan.rates.empty()) << c.name;
  }
}

// Runs are inclusive first and last picture numbers, each centred on an equal share of the
// stretch: 100 pictures and one run of 10 gives 45 to 54; 226 pictures in three runs of 6 centre
// near 37.7, 113 and 188.3.
TEST(FitPlan, TheSampleTakesRunsSpreadOverTheStretch) {
  using Runs = std::vector<std::pair<std::int64_t, std::int64_t>>;
  struct Case {
    std::int64_t pictures;
    int runs;
    int length;
    Runs expected;
  };
  // Where the pictures are no more than runs times length (18, 5 and 20 here) a single run covers
  // them all; 21 pictures with two runs of 10 are split, and 0 pictures give no run.
  const Case cases[] = {
      {226, 3, 6, {{34, 39}, {110, 115}, {185, 190}}},
      {46, 3, 6, {{4, 9}, {20, 25}, {35, 40}}},
      {18, 3, 6, {{0, 17}}},
      {5, 3, 6, {{0, 4}}},
      {100, 1, 10, {{45, 54}}},
      {20, 2, 10, {{0, 19}}},
      {21, 2, 10, {{0, 9}, {10, 19}}},
      {0, 3, 6, {}},
  };
  for (const Case& c : cases) {
    const Runs runs = SampleRuns(c.pictures, c.runs, c.length);
    EXPECT_EQ(runs, c.expected) << c.pictures << " pictures";
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_GE(runs[i].first, 0);
      EXPECT_LT(runs[i].second, c.pictures);
      if (i > 0) {
        EXPECT_GT(runs[i].first, runs[i - 1].second);
      }
    }
  }
}

// With a 10 MB limit each format's first trial fits at level 0, so two trials in all, and WebP's
// 0.95 beats GIF's 0.90.
TEST(FitSearch, WhenEverythingFitsTheBestOfEachFormatIsTriedOnce) {
  // WebP keeps more at its best than GIF, so it wins though the preset lists GIF first.
  FakeEncoder gif(F::Gif, 20, [](const FitCandidate& c) { return TrialResult{1000u + c.level, 0.90 - 0.01 * c.level}; });
  FakeEncoder webp(F::WebP, 101, [](const FitCandidate& c) { return TrialResult{2000u + c.level, 0.95 - 0.001 * c.level}; });
  const FitRequest request = RequestFor(PresetFor(10000000, {F::Gif, F::WebP}));
  const FitPlan plan = PlanFit(request);
  FitResult result = SearchFit(request, plan, SampleFor(plan, 10), {&gif, &webp});
  ExpectConsistent(result);
  EXPECT_TRUE(result.fits);
  EXPECT_EQ(result.trials.size(), 2u);
  EXPECT_EQ(result.choice, (FitCandidate{F::WebP, 1280, 720, 15, 0}));
  EXPECT_EQ(result.qualityText, "level 0");
  EXPECT_EQ(gif.starts, 1);
  EXPECT_EQ(webp.starts, 1);

  // Equal SSIM and bytes: the preset's order decides.
  FakeEncoder same(F::WebP, 101, [](const FitCandidate& c) { return TrialResult{1000u + c.level, 0.90 - 0.01 * c.level}; });
  // The encoders are handed over WebP first, yet GIF wins the tie, so the preset's order of
  // formats decides, not the order of the encoders.
  result = SearchFit(request, plan, SampleFor(plan, 10), {&same, &gif});
  EXPECT_EQ(result.choice.format, F::Gif);
}

TEST(FitSearch, WhenNothingFitsTheSmallestFileTriedIsReportedAfterAFewTrials) {
  // A limit of 1000 bytes is far below anything either model gives, so no trial fits.
  FakeEncoder gif(F::Gif, 22, Smooth(1.0, 0.9, 0.01));
  FakeEncoder webp(F::WebP, 101, Smooth(0.5, 0.99, 0.001));
  const FitRequest request = RequestFor(PresetFor(1000, {F::Gif, F::WebP}));
  const FitPlan plan = PlanFit(request);
  const FitResult result = SearchFit(request, plan, SampleFor(plan, 10), {&gif, &webp});
  ExpectConsistent(result);
  EXPECT_FALSE(result.fits);
  EXPECT_LE(result.trials.size(), 6u);
  // The smallest file there is: the smallest size at the lowest rate and level of the format that makes it.
  const FitSize& smallest = plan.sizes.back();
  const double slowest = plan.rates.back();
  // The deepest level of each fake is Levels() − 1, 21 for GIF and 100 for WebP, and Smooth
  // shrinks files with every level.
  const TrialResult gifLeast = Smooth(1.0, 0.9, 0.01)({F::Gif, smallest.width, smallest.height, slowest, 21});
  const TrialResult webpLeast = Smooth(0.5, 0.99, 0.001)({F::WebP, smallest.width, smallest.height, slowest, 100});
  EXPECT_EQ(result.predicted.bytes, std::min(gifLeast.bytes, webpLeast.bytes));
  EXPECT_TRUE(result.problem.empty());
}

TEST(FitSearch, OnSmoothEncodersItFindsWhatTryingEverythingFinds) {
  struct Case {
    const char* name;
    std::uint64_t limit;
    FakeEncoder::Model gif;
    FakeEncoder::Model webp;
  };
  const Case cases[] = {
      {"tight", 2000000, Smooth(1.0, 0.88, 0.008), Smooth(0.4, 0.97, 0.0015)},
      {"roomy", 40000000, Smooth(1.0, 0.88, 0.008), Smooth(0.4, 0.97, 0.0015)},
      {"levels cost little", 3000000, Smooth(1.0, 0.85, 0.002), Smooth(0.4, 0.95, 0.0005)},
      {"levels cost much", 3000000, Smooth(1.0, 0.9, 0.03), Smooth(0.4, 0.98, 0.01)},
      {"GIF alone", 5000000, Smooth(1.0, 0.88, 0.008), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEncoder gif(F::Gif, 22, c.gif);
    // In the GIF-only case the WebP fake still exists, built on the GIF model, and is passed to
    // the search, but the preset lists GIF alone; the brute force looks at `fakes`, which then
    // holds GIF only.
    FakeEncoder webp(F::WebP, 101, c.webp ? c.webp : c.gif);
    std::vector<AnimatedFormat> formats = {F::Gif};
    std::vector<FakeEncoder*> fakes = {&gif};
    if (c.webp) formats.push_back(F::WebP), fakes.push_back(&webp);
    const FitRequest request = RequestFor(PresetFor(c.limit, formats));
    const FitPlan plan = PlanFit(request);
    const FitSample& sample = SampleFor(plan, 10);
    const FitResult result = SearchFit(request, plan, sample, {&gif, &webp});
    ExpectConsistent(result);
    ASSERT_TRUE(result.fits);
    // maxTrials is left at FitRequest's default here.
    EXPECT_LE(result.trials.size(), static_cast<std::size_t>(request.maxTrials));
    const double best = BruteForceBest(plan, sample, fakes, result.targetBytes);
    EXPECT_NEAR(result.predicted.ssim, best, 0.01) << DescribeFit(result.choice, result.qualityText, result.predicted.bytes);
  }
}

TEST(FitSearch, AFormatOfOneLevelChoosesAmongSizesAndRatesAlone) {
  // A lossless format: one level; the file depends on the pixels a second only.
  FakeEncoder lossless(F::Apng, 1, Smooth(2.0, 1.0, 0.0));
  const FitRequest request = RequestFor(PresetFor(5000000, {F::Apng}));
  const FitPlan plan = PlanFit(request);
  const FitSample& sample = SampleFor(plan, 10);
  const FitResult result = SearchFit(request, plan, sample, {&lossless});
  ExpectConsistent(result);
  ASSERT_TRUE(result.fits);
  EXPECT_EQ(result.choice.level, 0);
  EXPECT_NEAR(result.predicted.ssim, BruteForceBest(plan, sample, {&lossless}, result.targetBytes), 0.01);
}

TEST(FitSearch, WhenFilesDoNotShrinkStepByStepTheChoiceStillFitsAndIsTheSameEachTime) {
  for (std::uint64_t salt : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("salt " + std::to_string(salt));
    // Files off a smooth model by up to half either way; SSIM off by up to 0.05.
    const auto noisy = [salt](double perPixel, double shrink) {
      return [=](const FitCandidate& c) {
        TrialResult r = Smooth(perPixel, shrink, 0.006)(c);
        r.bytes = static_cast<std::uint64_t>(r.bytes * (0.5 + Noise(c, salt)));
        r.ssim -= 0.05 * Noise(c, salt + 100);
        return r;
      };
    };
    FakeEncoder gif(F::Gif, 22, noisy(1.0, 0.88));
    FakeEncoder webp(F::WebP, 101, noisy(0.4, 0.97));
    const FitRequest request = RequestFor(PresetFor(3000000, {F::Gif, F::WebP}));
    const FitPlan plan = PlanFit(request);
    const FitResult first = SearchFit(request, plan, SampleFor(plan, 10), {&gif, &webp});
    // The second search reuses the same fakes; since their results depend on the candidate alone,
    // equal trial lists show the search itself makes the same choices each time.
    const FitResult second = SearchFit(request, plan, SampleFor(plan, 10), {&gif, &webp});
    ExpectConsistent(first);
    EXPECT_TRUE(first.fits);
    EXPECT_LE(first.predicted.bytes, first.targetBytes);
    EXPECT_LE(first.trials.size(), static_cast<std::size_t>(request.maxTrials));
    EXPECT_TRUE(SameTrials(first, second));
    EXPECT_EQ(first.choice, second.choice);
  }
}

// Counts are read from the fakes as well as from the result, so trials the result left out would
// show up.
TEST(FitSearch, SpendsNoMoreTrialsThanAllowedAndSharesThemAmongTheFormats) {
  for (int most : {1, 2, 3, 5, 8, 13, 32, 64}) {
    SCOPED_TRACE("at most " + std::to_string(most));
    FakeEncoder gif(F::Gif, 22, Smooth(1.0, 0.88, 0.008));
    FakeEncoder webp(F::WebP, 101, Smooth(0.4, 0.97, 0.0015));
    FitRequest request = RequestFor(PresetFor(2000000, {F::Gif, F::WebP}));
    request.maxTrials = most;
    const FitPlan plan = PlanFit(request);
    const FitResult result = SearchFit(request, plan, SampleFor(plan, 10), {&gif, &webp});
    EXPECT_LE(result.trials.size(), static_cast<std::size_t>(most));
    EXPECT_EQ(result.trials.size(), gif.tried.size() + webp.tried.size());
    // Each format gets its share: half of what is allowed, rounded down, for the first.
    EXPECT_LE(gif.tried.size(), static_cast<std::size_t>(most / 2));
    if (most >= 2) {
      EXPECT_GE(webp.tried.size(), 1u);
    }
    // ExpectConsistent needs the choice among the trials, so it is skipped when no trial was made.
    if (!result.trials.empty()) ExpectConsistent(result);
  }
}

TEST(FitSearch, TriesOnlyWhatThePresetAllows) {
  // Slack emoji's limits on a 1080p clip of 12 s: GIF only, 128 x 128 at most, 50 pictures.
  FakeEncoder gif(F::Gif, 22, Smooth(0.5, 0.85, 0.008, 12));
  FakeEncoder webp(F::WebP, 101, Smooth(0.1, 0.97, 0.001, 12));
  const FitRequest request = RequestFor(PresetFor(128000, {F::Gif}, 10, 128, 128, 50), 1920, 1080, 12);
  const FitPlan plan = PlanFit(request);
  // WebP is passed first but the preset takes GIF only, so the WebP fake must never be tried.
  const FitResult result = SearchFit(request, plan, SampleFor(plan, 12), {&webp, &gif});
  ExpectConsistent(result);
  EXPECT_TRUE(result.fits);
  EXPECT_TRUE(webp.tried.empty());
  EXPECT_FALSE(gif.tried.empty());
  for (const FitCandidate& c : gif.tried) {
    EXPECT_LE(c.width, 128);
    EXPECT_LE(c.height, 128);
    // A 1920×1080 clip scaled to 128 wide must be 72 high, within half a pixel.
    EXPECT_NEAR(c.width * 1080.0 / 1920.0, c.height, 0.5 + 1e-9);
    EXPECT_LE(PicturesInStretch(12, c.imagesPerSecond), 50);
  }
}

TEST(FitSearch, SaysWhyWhenItCannotSearch) {
  FakeEncoder gif(F::Gif, 22, Smooth(1.0, 0.88, 0.008));
  FitRequest request = RequestFor(PresetFor(2000000, {F::WebP, F::Avif}));
  FitPlan plan = PlanFit(request);
  FitResult result = SearchFit(request, plan, SampleFor(plan, 10), {&gif});
  // The preset asks for WebP and AVIF, and only a GIF encoder is given.
  EXPECT_EQ(result.problem, "None of the formats Test place takes (WebP, AVIF) can be made here.");
  EXPECT_TRUE(result.trials.empty());

  request.preset.maxFrames = 5;
  request.stretchSeconds = 60;
  // An empty FitSample serves because a plan with a problem leaves nothing to try.
  result = SearchFit(request, PlanFit(request), FitSample{}, {&gif});
  EXPECT_EQ(result.problem, "The stretch is too long for Test place: it takes at most 5 pictures, and even 0.1 images/s gives more.");
  EXPECT_FALSE(result.fits);
}

TEST(FitSearch, StopsBetweenTrialsWhenCancelled) {
  FakeEncoder gif(F::Gif, 22, Smooth(1.0, 0.88, 0.008));
  const FitRequest request = RequestFor(PresetFor(2000000, {F::Gif}));
  const FitPlan plan = PlanFit(request);
  int asked = 0;
  // The callback answers false three times and true on its fourth call; exactly three trials are
  // recorded, both in the result and in the fake.
  const FitResult result = SearchFit(request, plan, SampleFor(plan, 10), {&gif}, [&] { return ++asked > 3; });
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.trials.size(), 3u);
  EXPECT_EQ(gif.tried.size(), 3u);
}

TEST(FitSearch, AFullFileThatMissesIsFollowedByAStepDown) {
  // Trials on two sizes and four levels of one format at two rates, predicted bytes as given.
  FitPlan plan;
  plan.sizes = {{640, 360}, {512, 288}};
  plan.rates = {15, 10};
  FitResult result;
  result.maxBytes = 1000;
  result.targetBytes = 970;
  const auto trial = [&](int size, int level, std::uint64_t bytes, double ssim) {
    const FitSize& s = plan.sizes[static_cast<std::size_t>(size)];
    // Every trial is at rate index 0 (15 images/s), and fits is judged against the 970-byte
    // target.
    result.trials.push_back(FitTrial{{F::Gif, s.width, s.height, 15, level}, size, 0, {bytes, ssim}, bytes <= 970});
  };
  trial(0, 0, 2000, 0.99);
  trial(0, 2, 960, 0.95);   // the choice
  trial(0, 3, 700, 0.93);
  trial(1, 0, 900, 0.94);
  trial(1, 1, 800, 0.92);
  result.fits = true;
  result.choice = result.trials[1].candidate;
  // Four levels for every format, so level 3 is the last.
  const auto levels = [](AnimatedFormat) { return 4; };
  const FitCandidate choice = result.choice;

  struct Case {
    const char* name;
    std::vector<FullEncode> full;
    FitCorrection::Kind kind;
    FitCandidate next;
  };
  // Example: 1008 over the predicted 960 is a factor of 1.05; trial 3's 900 becomes 945, still
  // within 970, and its 0.94 beats trial 2's 735 at 0.93.
  const Case cases[] = {
      {"it fits", {{choice, 1000}}, FitCorrection::Kind::Fits, choice},
      // 5% over its prediction: of the trials that still fit so corrected, the best SSIM.
      {"a little over", {{choice, 1008}}, FitCorrection::Kind::EncodeInstead, result.trials[3].candidate},
      // 30% over: only 700 * 1.3 = 910 still fits.
      {"far over", {{choice, 1248}}, FitCorrection::Kind::EncodeInstead, result.trials[2].candidate},
      // Twice over: no trial fits so corrected; the level below the last.
      {"twice over", {{choice, 1920}}, FitCorrection::Kind::EncodeInstead, {F::Gif, 640, 360, 15, 3}},
      {"the bottom of the ladder", {{choice, 1920}, {result.trials[2].candidate, 1400}}, FitCorrection::Kind::EncodeInstead,
       {F::Gif, 512, 288, 15, 3}},
      {"below the smallest size", {{choice, 1920}, {{F::Gif, 512, 288, 15, 3}, 1200}}, FitCorrection::Kind::EncodeInstead,
       {F::Gif, 512, 288, 10, 3}},
      {"nothing smaller", {{choice, 1920}, {{F::Gif, 512, 288, 10, 3}, 1200}}, FitCorrection::Kind::NothingSmaller,
       {F::Gif, 512, 288, 10, 3}},
      {"the second try fits", {{choice, 1248}, {result.trials[2].candidate, 900}}, FitCorrection::Kind::Fits,
       result.trials[2].candidate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FitCorrection correction = CorrectAfterFull(result, plan, levels, c.full);
    EXPECT_EQ(correction.kind, c.kind);
    EXPECT_EQ(correction.candidate, c.next);
  }
  // A correction needs at least one full encode; an empty list throws std::invalid_argument.
  EXPECT_THROW(CorrectAfterFull(result, plan, levels, {}), std::invalid_argument);
}

TEST(FitSearch, TheChoiceInWords) {
  // Bytes are shown in decimal units, and 127,999 gives "127.9 KB", so the figure is cut to one
  // decimal rather than rounded.
  EXPECT_EQ(DescribeFit({F::WebP, 640, 360, 15, 28}, "quality 72", 9600000), "WebP, 640×360, 15 images/s, quality 72: 9.6 MB");
  EXPECT_EQ(DescribeFit({F::Gif, 128, 72, 4.9, 3}, "256 colours", 127999), "GIF, 128×72, 4.9 images/s, 256 colours: 127.9 KB");
  // Rates keep up to two decimals and drop trailing zeros: 10/12 is about 0.833 and shows as
  // "0.83", 15 as "15".
  const std::pair<double, const char*> rates[] = {{15, "15"}, {7.5, "7.5"}, {0.1, "0.1"}, {10.0 / 12, "0.83"}, {29.97, "29.97"}};
  for (const auto& [rate, text] : rates) EXPECT_EQ(RateText(rate), text);
}

}  // namespace
}  // namespace output
