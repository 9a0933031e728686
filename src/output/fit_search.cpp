#include "output/fit_search.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <tuple>

#include "output/real_time_delays.h"

namespace output {

namespace {

// Each size step keeps four fifths of the sides (about two thirds of the pixels); the
// smallest size keeps an eighth of the largest's sides, and never less than 32 pixels on
// the longer side, below which an animation shows nothing.
constexpr double kSizeStep = 0.8;
constexpr int kSmallestLongerSide = 32;
constexpr int kSizeRange = 8;
// The rates below the highest: fewer pictures cost motion, so only two steps are offered.
constexpr double kLowerRates[] = {2.0 / 3.0, 0.5};
constexpr double kLeastRate = 0.1;

std::string SizeWords(int width, int height) { return std::to_string(width) + "×" + std::to_string(height); }

// Rates are offered to a tenth of a picture a second.
double Tenths(double rate) { return std::round(rate * 10) / 10; }

}  // namespace

std::string RateText(double imagesPerSecond) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, imagesPerSecond, std::chars_format::fixed, 2).ptr;
  std::string result(text, end);
  while (result.back() == '0') result.pop_back();
  if (result.back() == '.') result.pop_back();
  return result;
}

std::string DescribeFit(const FitCandidate& candidate, std::string_view qualityText, std::uint64_t bytes) {
  return std::string(AnimatedFormatTitle(candidate.format)) + ", " + SizeWords(candidate.width, candidate.height) + ", " +
         RateText(candidate.imagesPerSecond) + " images/s, " + std::string(qualityText) + ": " + ByteSizeText(bytes);
}

FitPlan PlanFit(const FitRequest& request) {
  FitPlan plan;
  const DestinationPreset& preset = request.preset;
  const auto refuse = [&](std::string problem) {
    plan.sizes.clear();
    plan.rates.clear();
    plan.problem = std::move(problem);
    return plan;
  };
  if (preset.maxBytes == 0 || preset.formats.empty()) return refuse(preset.name + " names no size limit or no format.");
  if (request.clipWidth <= 0 || request.clipHeight <= 0) return refuse("The clip has no picture size to fit.");
  if (!(request.stretchSeconds >= 0) || !std::isfinite(request.stretchSeconds)) return refuse("The stretch has no length.");
  const bool box = preset.maxWidth > 0 && preset.maxHeight > 0;

  // The largest size.
  int width = 0, height = 0;
  const bool fixedSize = request.width.has_value() || request.height.has_value();
  if (fixedSize) {
    width = request.width.value_or(0);
    height = request.height.value_or(0);
    if (width <= 0 || height <= 0) return refuse("A size to keep needs a width and a height.");
    if (box && (width > preset.maxWidth || height > preset.maxHeight))
      return refuse(SizeWords(width, height) + " is larger than the " + SizeWords(preset.maxWidth, preset.maxHeight) +
                    " " + preset.name + " takes.");
  } else {
    double scale = 1;
    if (box) scale = std::min({1.0, static_cast<double>(preset.maxWidth) / request.clipWidth,
                               static_cast<double>(preset.maxHeight) / request.clipHeight});
    width = std::max(1, static_cast<int>(std::lround(request.clipWidth * scale)));
    height = std::max(1, static_cast<int>(std::lround(request.clipHeight * scale)));
  }

  // The highest rate.
  const double seconds = request.stretchSeconds;
  double top = preset.imagesPerSecond;
  if (request.imagesPerSecond) {
    top = *request.imagesPerSecond;
    if (!(top > 0) || !std::isfinite(top)) return refuse("The images per second to keep are not a rate.");
    if (preset.maxFrames > 0 && PicturesInStretch(seconds, top) > preset.maxFrames)
      return refuse("At " + RateText(top) + " images/s the stretch gives " + std::to_string(PicturesInStretch(seconds, top)) +
                    " pictures; " + preset.name + " takes at most " + std::to_string(preset.maxFrames) + ".");
  } else {
    if (request.clipRate > 0) top = std::min(top, request.clipRate);
    if (preset.maxFrames > 0 && PicturesInStretch(seconds, top) > preset.maxFrames) {
      // A stretch of s seconds gives floor(s r) + 1 pictures: below maxFrames / s a second.
      double capped = std::floor(preset.maxFrames / seconds * 10) / 10;
      while (capped >= kLeastRate && PicturesInStretch(seconds, capped) > preset.maxFrames) capped = Tenths(capped - 0.1);
      if (capped < kLeastRate)
        return refuse("The stretch is too long for " + preset.name + ": it takes at most " +
                      std::to_string(preset.maxFrames) + " pictures, and even 0.1 images/s gives more.");
      top = capped;
    }
  }
  plan.rates = {top};
  if (!request.imagesPerSecond) {
    for (double share : kLowerRates) {
      const double rate = Tenths(top * share);
      if (rate >= kLeastRate && rate < plan.rates.back()) plan.rates.push_back(rate);
    }
  }

  plan.sizes = {{width, height}};
  if (!fixedSize) {
    const int smallest = std::max(kSmallestLongerSide, std::max(width, height) / kSizeRange);
    // The longer side steps; the shorter follows it, so the proportion is kept as closely
    // as whole pixels allow.
    const bool wide = width >= height;
    const double proportion = wide ? static_cast<double>(height) / width : static_cast<double>(width) / height;
    for (double scale = kSizeStep;; scale *= kSizeStep) {
      const int longer = static_cast<int>(std::lround((wide ? width : height) * scale));
      const int shorter = std::max(1, static_cast<int>(std::lround(longer * proportion)));
      if (longer < smallest) break;
      const FitSize size = wide ? FitSize{longer, shorter} : FitSize{shorter, longer};
      if (size != plan.sizes.back()) plan.sizes.push_back(size);
    }
  }
  return plan;
}

std::vector<std::pair<std::int64_t, std::int64_t>> SampleRuns(std::int64_t pictures, int runs, int runLength) {
  std::vector<std::pair<std::int64_t, std::int64_t>> taken;
  if (pictures <= 0 || runs <= 0 || runLength <= 0) return taken;
  if (pictures <= static_cast<std::int64_t>(runs) * runLength) return {{0, pictures - 1}};
  for (int i = 0; i < runs; ++i) {
    const std::int64_t middle = pictures * (2 * i + 1) / (2 * runs);
    const std::int64_t first = std::clamp<std::int64_t>(middle - runLength / 2, 0, pictures - runLength);
    taken.emplace_back(first, first + runLength - 1);
  }
  return taken;
}

namespace {

class Search {
 public:
  Search(const FitRequest& request, const FitPlan& plan, const FitSample& sample, const std::function<bool()>& cancelled,
         FitResult& result)
      : plan_(plan), sample_(sample), cancelled_(cancelled), result_(result), remaining_(request.maxTrials) {}

  // One format's search within `budget` trials.
  void Format(TrialEncoder& encoder, int budget) {
    encoder_ = &encoder;
    budget_ = budget;
    const int sizes = static_cast<int>(plan_.sizes.size());
    const int rates = static_cast<int>(plan_.rates.size());
    const int levels = encoder.Levels();

    // The best level at the largest size and highest rate: nothing is given up.
    if (Fits(0, 0, 0).value_or(true)) return;
    // The smallest file of the format: when even that is too large, nothing of it fits.
    if (!Fits(sizes - 1, rates - 1, levels - 1).value_or(false)) return;

    // What the higher rate needed at each size (a lower rate needs no more), and the largest
    // size whose best level fitted there (a lower rate fits its best level at least as large).
    std::vector<int> needed(static_cast<std::size_t>(sizes), levels - 1);
    int largestBest = sizes - 1;
    double bestOfRates = -kNothing;
    for (int rate = 0; rate < rates; ++rate) {
      const std::optional<double> best = Rate(rate, needed, largestBest);
      if (!best) return;
      // A lower rate that did no better than a higher one that had something: lower still
      // will not pay either.
      if (bestOfRates > -kNothing && *best <= bestOfRates) return;
      bestOfRates = std::max(bestOfRates, *best);
    }
  }

  int Remaining() const { return remaining_; }
  bool Stopped() const { return stopped_; }

 private:
  static constexpr double kNothing = std::numeric_limits<double>::infinity();

  // The sizes at one rate: the best SSIM of a size at the best level that fits it, or
  // -infinity when nothing fits; nullopt once out of trials. needed: per size, the level the
  // higher rate needed, replaced by what this rate needs; largestBest: the largest size whose
  // best level fits, at the higher rate and then at this one.
  std::optional<double> Rate(int rate, std::vector<int>& needed, int& largestBest) {
    const int levels = encoder_->Levels();
    const std::vector<int> higher = needed;
    double best = -kNothing;
    // The largest size whose best level fits, halving between the largest size (taken to be
    // too large until tried) and the one the higher rate found.
    int walkFrom = largestBest;  // the sizes from 0 to walkFrom need a level above 0
    const std::optional<bool> bestFits = Fits(largestBest, rate, 0);
    if (!bestFits) return std::nullopt;
    if (*bestFits) {
      int tooLarge = -1, fitting = largestBest;
      while (fitting - tooLarge > 1) {
        const int middle = tooLarge + (fitting - tooLarge + 1) / 2;
        const std::optional<bool> fits = Fits(middle, rate, 0);
        if (!fits) return std::nullopt;
        (*fits ? fitting : tooLarge) = middle;
      }
      needed[static_cast<std::size_t>(fitting)] = 0;
      best = Ssim(fitting, rate, 0);
      largestBest = fitting;
      walkFrom = fitting - 1;
    }
    // Larger sizes need a level above the best: a format with one level has none to give.
    if (walkFrom < 0 || levels == 1) return best;

    // The SSIM of larger sizes at their best fitting levels rises and then falls: the largest
    // size is tried too, and the sizes between are walked from whichever end did better.
    const auto keep = [&](int size, int level) {
      needed[static_cast<std::size_t>(size)] = level;
      return Ssim(size, rate, level);
    };
    // Its lowest level first: often not even that fits, and one trial says so.
    const int topMost = std::min(std::max(1, higher[0]), levels - 1);
    const std::optional<bool> topCanFit = Fits(0, rate, topMost);
    if (!topCanFit) return std::nullopt;
    std::optional<int> topLevel = topMost + 1;
    if (*topCanFit) topLevel = LeastFitting(0, rate, 1, topMost, std::nullopt);
    if (!topLevel) return std::nullopt;
    const bool topFits = *topLevel <= topMost;
    const double top = topFits ? keep(0, *topLevel) : -kNothing;
    int falls = 0;
    const auto judge = [&](double ssim) {
      if (ssim > best) {
        best = ssim;
        falls = 0;
        return true;
      }
      return ++falls < 2;  // two sizes in a row did worse: the walk is past the best
    };
    if (topFits && top > best) {
      // Down from the largest size: each smaller size needs at most the level of the one before.
      best = top;
      int jump = -1;
      for (int size = 1; size <= walkFrom; ++size) {
        const int most = std::min(needed[static_cast<std::size_t>(size - 1)], std::max(1, higher[static_cast<std::size_t>(size)]));
        const std::optional<int> guess = jump < 0 ? std::nullopt : std::optional<int>(most - jump);
        const std::optional<int> level = LeastFitting(size, rate, 1, most, guess);
        if (!level) return std::nullopt;
        if (*level > most) break;
        jump = needed[static_cast<std::size_t>(size - 1)] - *level;
        if (!judge(keep(size, *level))) break;
      }
    } else {
      // Up from the largest size whose best level fits: each larger size needs at least the
      // level of the one before, and each size step about the same jump in levels.
      int least = 1;
      int jump = -1;
      for (int size = walkFrom; size >= 1; --size) {
        const int most = std::max(least, higher[static_cast<std::size_t>(size)]);
        const std::optional<int> guess = jump < 0 ? std::nullopt : std::optional<int>(least + jump);
        const std::optional<int> level = LeastFitting(size, rate, least, most, guess);
        if (!level) return std::nullopt;
        if (*level > most || *level >= levels) break;
        if (size < walkFrom) jump = *level - least;
        least = *level;
        if (!judge(keep(size, *level))) break;
      }
      best = std::max(best, top);
    }
    return best;
  }

  // The least level from `least` to `most` that fits at (size, rate): without a guess by
  // halving; with one, looked for from the guess outwards in doubling steps and then by
  // halving. most + 1 when none does; nullopt once out of trials.
  std::optional<int> LeastFitting(int size, int rate, int least, int most, std::optional<int> guess) {
    int tooLarge = least - 1;  // known, or taken, not to fit
    int fitting = most + 1;    // known to fit; most + 1: none found yet
    if (guess) {
      const int from = std::clamp(*guess, least, most);
      const std::optional<bool> atGuess = Fits(size, rate, from);
      if (!atGuess) return std::nullopt;
      if (*atGuess) {
        fitting = from;
        for (int step = 1; fitting - tooLarge > 1; step *= 2) {
          const int probe = std::max(tooLarge + 1, fitting - step);
          const std::optional<bool> fits = Fits(size, rate, probe);
          if (!fits) return std::nullopt;
          if (!*fits) {
            tooLarge = probe;
            break;
          }
          fitting = probe;
        }
      } else {
        tooLarge = from;
        for (int step = 1; tooLarge < most; step *= 2) {
          const int probe = std::min(most, tooLarge + step);
          const std::optional<bool> fits = Fits(size, rate, probe);
          if (!fits) return std::nullopt;
          if (*fits) {
            fitting = probe;
            break;
          }
          tooLarge = probe;
        }
      }
    }
    while (fitting - tooLarge > 1) {
      const int middle = tooLarge + (fitting - tooLarge) / 2;
      const std::optional<bool> fits = Fits(size, rate, middle);
      if (!fits) return std::nullopt;
      (*fits ? fitting : tooLarge) = middle;
    }
    return fitting;
  }
  // Whether the candidate fits, trying it when it was not yet; nullopt once out of trials.
  std::optional<bool> Fits(int size, int rate, int level) {
    const FitTrial* trial = Trial(size, rate, level);
    if (trial == nullptr) return std::nullopt;
    return trial->fits;
  }
  double Ssim(int size, int rate, int level) { return Trial(size, rate, level)->result.ssim; }

  const FitTrial* Trial(int size, int rate, int level) {
    const auto key = std::make_tuple(encoder_->Format(), size, rate, level);
    const auto known = made_.find(key);
    if (known != made_.end()) return &result_.trials[known->second];
    if (budget_ <= 0 || remaining_ <= 0 || stopped_) return nullptr;
    if (cancelled_ && cancelled_()) {
      stopped_ = true;
      result_.cancelled = true;
      return nullptr;
    }
    const FitSize& s = plan_.sizes[static_cast<std::size_t>(size)];
    FitTrial trial;
    trial.candidate = FitCandidate{encoder_->Format(), s.width, s.height, plan_.rates[static_cast<std::size_t>(rate)], level};
    trial.size = size;
    trial.rate = rate;
    trial.result = encoder_->Try(trial.candidate, sample_);
    trial.fits = trial.result.bytes <= result_.targetBytes;
    --budget_;
    --remaining_;
    made_.emplace(key, result_.trials.size());
    result_.trials.push_back(trial);
    return &result_.trials.back();
  }

  const FitPlan& plan_;
  const FitSample& sample_;
  const std::function<bool()>& cancelled_;
  FitResult& result_;
  int remaining_;
  int budget_ = 0;
  bool stopped_ = false;
  TrialEncoder* encoder_ = nullptr;
  std::map<std::tuple<AnimatedFormat, int, int, int>, std::size_t> made_;
};

// Which of two trials is the better choice, all else being equal; formats ranks the formats.
bool Better(const FitTrial& a, const FitTrial& b, const std::vector<AnimatedFormat>& formats) {
  const auto rank = [&](AnimatedFormat f) { return std::find(formats.begin(), formats.end(), f) - formats.begin(); };
  return std::make_tuple(-a.result.ssim, a.result.bytes, rank(a.candidate.format), a.size, a.rate, a.candidate.level) <
         std::make_tuple(-b.result.ssim, b.result.bytes, rank(b.candidate.format), b.size, b.rate, b.candidate.level);
}

// The formats in the order the trials first meet them: the preset's order.
std::vector<AnimatedFormat> FormatsTried(const std::vector<FitTrial>& trials) {
  std::vector<AnimatedFormat> formats;
  for (const FitTrial& t : trials)
    if (std::find(formats.begin(), formats.end(), t.candidate.format) == formats.end()) formats.push_back(t.candidate.format);
  return formats;
}

}  // namespace

FitResult SearchFit(const FitRequest& request, const FitPlan& plan, const FitSample& sample,
                    const std::vector<TrialEncoder*>& encoders, const std::function<bool()>& cancelled) {
  FitResult result;
  result.maxBytes = request.preset.maxBytes;
  const double target = std::floor(static_cast<long double>(request.preset.maxBytes) * std::clamp(request.targetShare, 0.0, 1.0));
  result.targetBytes = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(target));
  if (!plan.problem.empty() || plan.sizes.empty() || plan.rates.empty()) {
    result.problem = plan.problem.empty() ? "Nothing to choose among." : plan.problem;
    return result;
  }
  if (sample.Pictures() == 0) {
    result.problem = "No pictures to try.";
    return result;
  }

  std::vector<TrialEncoder*> usable;
  std::string named;
  for (AnimatedFormat format : request.preset.formats) {
    named += (named.empty() ? "" : ", ") + std::string(AnimatedFormatTitle(format));
    for (TrialEncoder* encoder : encoders)
      if (encoder != nullptr && encoder->Format() == format && encoder->Levels() > 0) {
        usable.push_back(encoder);
        break;
      }
  }
  if (usable.empty()) {
    result.problem = "None of the formats " + request.preset.name + " takes (" + named + ") can be made here.";
    return result;
  }

  Search search(request, plan, sample, cancelled, result);
  for (std::size_t i = 0; i < usable.size() && !search.Stopped(); ++i) {
    usable[i]->StartSample(sample);
    // What a format leaves of its share goes to the formats after it.
    const int share = search.Remaining() / static_cast<int>(usable.size() - i);
    search.Format(*usable[i], share);
  }

  const std::vector<AnimatedFormat> formats = FormatsTried(result.trials);
  const FitTrial* chosen = nullptr;
  for (const FitTrial& trial : result.trials)
    if (trial.fits && (chosen == nullptr || Better(trial, *chosen, formats))) chosen = &trial;
  result.fits = chosen != nullptr;
  if (chosen == nullptr) {
    // Nothing fits: the smallest file tried says how far off the limit is.
    for (const FitTrial& trial : result.trials)
      if (chosen == nullptr || trial.result.bytes < chosen->result.bytes ||
          (trial.result.bytes == chosen->result.bytes && Better(trial, *chosen, formats)))
        chosen = &trial;
  }
  if (chosen == nullptr) {
    if (!result.cancelled) result.problem = "No trial could be made.";
    return result;
  }
  result.choice = chosen->candidate;
  result.predicted = chosen->result;
  for (TrialEncoder* encoder : usable)
    if (encoder->Format() == chosen->candidate.format) result.qualityText = encoder->DescribeLevel(chosen->candidate.level);
  return result;
}

FitCorrection CorrectAfterFull(const FitResult& result, const FitPlan& plan,
                               const std::function<int(AnimatedFormat)>& levels,
                               const std::vector<FullEncode>& fullEncodes) {
  if (fullEncodes.empty()) throw std::invalid_argument("no full encode to correct");
  const FullEncode& last = fullEncodes.back();
  if (last.bytes <= result.maxBytes) return FitCorrection{FitCorrection::Kind::Fits, last.candidate};

  const auto trialOf = [&](const FitCandidate& candidate) -> const FitTrial* {
    for (const FitTrial& trial : result.trials)
      if (trial.candidate == candidate) return &trial;
    return nullptr;
  };
  const auto encoded = [&](const FitCandidate& candidate) {
    return std::any_of(fullEncodes.begin(), fullEncodes.end(), [&](const FullEncode& e) { return e.candidate == candidate; });
  };
  // How far full files overshot their predictions, at worst.
  long double ratio = 1;
  for (const FullEncode& full : fullEncodes)
    if (const FitTrial* trial = trialOf(full.candidate); trial != nullptr && trial->result.bytes > 0)
      ratio = std::max(ratio, static_cast<long double>(full.bytes) / static_cast<long double>(trial->result.bytes));
  const long double lastPredicted = static_cast<long double>(last.bytes) / ratio;

  const std::vector<AnimatedFormat> formats = FormatsTried(result.trials);
  const FitTrial* next = nullptr;
  for (const FitTrial& trial : result.trials) {
    const long double corrected = static_cast<long double>(trial.result.bytes) * ratio;
    if (corrected > static_cast<long double>(result.targetBytes) || trial.result.bytes >= lastPredicted ||
        encoded(trial.candidate))
      continue;
    if (next == nullptr || Better(trial, *next, formats)) next = &trial;
  }
  if (next != nullptr) return FitCorrection{FitCorrection::Kind::EncodeInstead, next->candidate};

  // No trial is known to be small enough: one step down from the last.
  FitCandidate step = last.candidate;
  while (true) {
    if (step.level + 1 < levels(step.format)) {
      ++step.level;
    } else {
      const auto size = std::find(plan.sizes.begin(), plan.sizes.end(), FitSize{step.width, step.height});
      const auto rate = std::find(plan.rates.begin(), plan.rates.end(), step.imagesPerSecond);
      if (size == plan.sizes.end() || rate == plan.rates.end())
        return FitCorrection{FitCorrection::Kind::NothingSmaller, last.candidate};
      if (size + 1 != plan.sizes.end()) {
        step.width = (size + 1)->width;
        step.height = (size + 1)->height;
      } else if (rate + 1 != plan.rates.end()) {
        step.imagesPerSecond = *(rate + 1);
      } else {
        return FitCorrection{FitCorrection::Kind::NothingSmaller, last.candidate};
      }
    }
    if (!encoded(step)) return FitCorrection{FitCorrection::Kind::EncodeInstead, step};
  }
}

}  // namespace output
