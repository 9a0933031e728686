// Fitting an animation to a destination: one search that chooses the format, the size, the
// images per second and the format's quality together, for the best SSIM whose file keeps
// within the destination's limit, from a bounded number of trial encodes on a sample of the
// stretch; and the step down when the full encode still comes out too large.
//
// In use: PlanFit gives the sizes and rates to choose among, and so the size and rate of the
// sample to collect; SearchFit tries candidates on the sample; the caller encodes the choice
// in full and asks CorrectAfterFull whether it fits or what to encode instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/destination_presets.h"
#include "output/trial_encoder.h"

namespace output {

struct FitRequest {
  DestinationPreset preset;
  int clipWidth = 0;            // the pictures before any reduction (after a crop)
  int clipHeight = 0;
  double stretchSeconds = 0;    // how long the stretch lasts
  double clipRate = 0;          // the clip's pictures a second, a ceiling on the rate; 0 for none
  std::optional<double> imagesPerSecond;  // set by the user: the only rate tried
  std::optional<int> width;               // set by the user (with height): the only size tried
  std::optional<int> height;
  int maxTrials = 32;           // trial encodes the search may make, over all formats
  // The predicted file is aimed at this share of the limit: an estimate from a sample
  // misses the full file by a few percent either way, and a miss costs a second full encode.
  double targetShare = 0.97;
};

struct FitSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const FitSize&, const FitSize&) = default;
};

// The sizes and rates the search chooses among: every size at every rate.
struct FitPlan {
  // Largest first: the clip's proportion kept within the preset's box, never above the clip;
  // then the longer side steps down by a fifth at a time to an eighth of it, not under 32
  // pixels (the shorter side follows it, rounded).
  std::vector<FitSize> sizes;
  // Highest first: the preset's rate, no more than the clip's nor than the preset's most
  // pictures allow; then two thirds and half of it, to a tenth of a picture a second.
  std::vector<double> rates;
  // Why the request cannot be met, in the user's words; empty when it can (there is then at
  // least one size and one rate).
  std::string problem;
  // The sample to collect: the largest size at the highest rate.
  FitSize LargestSize() const { return sizes.front(); }
  double HighestRate() const { return rates.front(); }
};

// The sizes and rates for a request.
FitPlan PlanFit(const FitRequest& request);

// Which pictures of the stretch the sample takes, the pictures numbered from 0 at the plan's
// highest rate: `runs` runs of `runLength` consecutive pictures spread evenly over the stretch
// (the middle of run i at (2i + 1) / (2 runs) of it), or the whole stretch as one run when it
// has no more pictures than the runs would take. Each run as [first, last].
std::vector<std::pair<std::int64_t, std::int64_t>> SampleRuns(std::int64_t pictures, int runs = 3, int runLength = 6);

struct FitTrial {
  FitCandidate candidate;
  int size = 0;       // its size and rate, as indexes into the plan's lists
  int rate = 0;
  TrialResult result;
  bool fits = false;  // result.bytes <= the target
};

struct FitResult {
  bool fits = false;            // a candidate's predicted file keeps within the target
  FitCandidate choice;          // the best that fits; when none does, the smallest file tried
  TrialResult predicted;        // its predicted file for the whole stretch and its SSIM
  std::string qualityText;      // its level in its encoder's words
  std::vector<FitTrial> trials; // every trial encode, in the order made
  std::uint64_t maxBytes = 0;   // the preset's limit
  std::uint64_t targetBytes = 0;  // what predictions were held to: maxBytes * targetShare
  bool cancelled = false;       // stopped by the caller; choice is the best of the trials so far
  std::string problem;          // the plan's problem, or no encoder for the preset's formats
};

// Finds the best candidate. encoders: one per format Mottlecast can try (a format the preset
// takes without an encoder here is left out; the preset's order decides between equals).
// Each format gets its share of maxTrials. Its best level at the largest size and highest
// rate is tried first: when that fits, nothing is given up; then its smallest file, and when
// even that is too large the format has nothing that fits. Otherwise, one rate at a time from
// the highest, the largest size whose best level fits is found by halving the sizes (with a
// lower rate it is at least the size the higher rate had). The larger sizes are then judged
// each at the least level that fits it (no less than a smaller size needed, no more than the
// higher rate needed at that size; found by halving, or outwards from the jump in levels the
// size step before called for): the largest size first, then the sizes between walked from
// whichever end did better while the SSIM keeps rising. The rates go down while a rate's best
// SSIM beats the one before. Among every trial that fits, the highest SSIM wins; then the
// smaller file, the preset's earlier format, the larger size, the higher rate, the better
// level. No candidate is tried twice, and only trials decide: the same request, sample and
// encoders give the same choice. cancelled, when given, is asked between trials.
FitResult SearchFit(const FitRequest& request, const FitPlan& plan, const FitSample& sample,
                    const std::vector<TrialEncoder*>& encoders, const std::function<bool()>& cancelled = {});

// What to do once candidates were encoded in full. fullEncodes: each full encode so far,
// the first of result.choice, each later one of the candidate the previous call gave.
struct FullEncode {
  FitCandidate candidate;
  std::uint64_t bytes = 0;
};
struct FitCorrection {
  enum class Kind {
    Fits,           // the last full encode keeps within the limit: keep it
    EncodeInstead,  // encode `candidate` in full instead
    NothingSmaller  // the last was the smallest candidate there is: nothing fits
  };
  Kind kind = Kind::Fits;
  FitCandidate candidate;
};
// When the last full file is too large: the full files are taken to miss their predictions
// by the largest ratio seen, and of the trials whose prediction, so corrected, keeps within
// the target and which are smaller than the last, the one with the best SSIM is next; when
// there is none, the level below the last (at the bottom of the ladder, the next smaller size;
// below the smallest size, the next lower rate). levels: the ladder length of each format.
FitCorrection CorrectAfterFull(const FitResult& result, const FitPlan& plan,
                               const std::function<int(AnimatedFormat)>& levels,
                               const std::vector<FullEncode>& fullEncodes);

// "WebP, 640×360, 15 images/s, quality 72: 9.6 MB".
std::string DescribeFit(const FitCandidate& candidate, std::string_view qualityText, std::uint64_t bytes);

// A rate as the texts show it: "15", "7.5", "0.83".
std::string RateText(double imagesPerSecond);

}  // namespace output
