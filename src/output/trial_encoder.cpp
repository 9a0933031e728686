/*
 * Trial-encodes a sample of picture runs at a candidate's size, rate and level, to estimate the
 * bytes and fidelity of a longer stretch. Take picks and resizes the pictures a candidate shows
 * and caches them, so trials differing only in level reuse them. StartSample clears that cache and
 * must come before trials on a new sample. Try encodes each run through EncodeRun, scores every
 * sample picture against what shows at its time, and scales the bytes to the stretch.
 */
#include "output/trial_encoder.h"

#include <cmath>
#include <stdexcept>

#include "output/picture_metrics.h"
#include "output/picture_ops.h"
#include "output/real_time_delays.h"

namespace output {

// Zero when there are no runs or the first run is empty; Try rejects such samples through
// Pictures().
int FitSample::Width() const { return runs.empty() || runs.front().empty() ? 0 : runs.front().front().width(); }
int FitSample::Height() const { return runs.empty() || runs.front().empty() ? 0 : runs.front().front().height(); }
std::size_t FitSample::Pictures() const {
  std::size_t count = 0;
  for (const auto& run : runs) count += run.size();
  return count;
}

void PictureTrialEncoder::StartSample(const FitSample&) { taken_ = Taken{}; }

// The cache matches only size, rate and run count, not the sample itself, which is why StartSample
// resets it.
const PictureTrialEncoder::Taken& PictureTrialEncoder::Take(const FitCandidate& candidate, const FitSample& sample) {
  if (taken_.width == candidate.width && taken_.height == candidate.height &&
      taken_.imagesPerSecond == candidate.imagesPerSecond && taken_.indexes.size() == sample.runs.size())
    return taken_;
  Taken taken{candidate.width, candidate.height, candidate.imagesPerSecond, {}, {}};
  const bool resize = candidate.width != sample.Width() || candidate.height != sample.Height();
  // Picture i of the candidate is due at i / rate: the first sample picture at or after it.
  const double step = sample.imagesPerSecond / candidate.imagesPerSecond;
  for (const auto& run : sample.runs) {
    std::vector<std::size_t> indexes;
    std::vector<platform::Picture> pictures;
    for (std::size_t i = 0;; ++i) {
      // With a 30-per-second sample and a 12-per-second candidate the step is 2.5, picking 0, 3,
      // 5, 8, and so on. The small offset keeps a product that lands a hair above a whole number
      // from rounding up past it.
      const auto index = static_cast<std::size_t>(std::ceil(static_cast<double>(i) * step - 1e-9));
      if (index >= run.size()) break;
      indexes.push_back(index);
      pictures.push_back(resize ? ResizePicture(run[index], candidate.width, candidate.height, filter_)
                                : ToDepth24(run[index]));
    }
    taken.indexes.push_back(std::move(indexes));
    taken.pictures.push_back(std::move(pictures));
  }
  taken_ = std::move(taken);
  return taken_;
}

TrialResult PictureTrialEncoder::Try(const FitCandidate& candidate, const FitSample& sample) {
  if (candidate.format != Format()) throw std::invalid_argument("a trial of another format");
  if (candidate.level < 0 || candidate.level >= Levels()) throw std::invalid_argument("a level outside the ladder");
  if (sample.Pictures() == 0) throw std::invalid_argument("a trial without a sample");
  if (candidate.width <= 0 || candidate.height <= 0 || candidate.width > sample.Width() ||
      candidate.height > sample.Height())
    throw std::invalid_argument("a trial larger than its sample");
  if (!(candidate.imagesPerSecond > 0) || candidate.imagesPerSecond > sample.imagesPerSecond * (1 + 1e-9))
    throw std::invalid_argument("a trial faster than its sample");

  // The reference stays valid only until the next Take or StartSample.
  const Taken& taken = Take(candidate, sample);
  const bool resized = candidate.width != sample.Width() || candidate.height != sample.Height();
  FidelityTally tally;
  std::uint64_t runBytes = 0;
  std::uint64_t fixedBytes = 0;
  std::size_t pictures = 0;
  for (std::size_t run = 0; run < sample.runs.size(); ++run) {
    const std::vector<std::size_t>& indexes = taken.indexes[run];
    if (indexes.empty()) continue;
    RunEncoding encoded = EncodeRun(candidate, taken.pictures[run], run);
    if (encoded.shown.size() != indexes.size()) throw std::logic_error("a trial encoder showed another number of pictures");
    // Only the bytes beyond the fixed part grow with the number of pictures; the fixed part is
    // counted once, from the last run encoded.
    runBytes += encoded.bytes > encoded.fixedBytes ? encoded.bytes - encoded.fixedBytes : 0;
    fixedBytes = encoded.fixedBytes;
    pictures += indexes.size();
    // Each sample picture against what shows at its time, at the sample's size.
    std::size_t showing = 0;
    // Starts past every index, so the first resized comparison always resizes.
    std::size_t broughtBackFor = indexes.size();
    platform::Picture broughtBack;
    for (std::size_t i = 0; i < sample.runs[run].size(); ++i) {
      while (showing + 1 < indexes.size() && indexes[showing + 1] <= i) ++showing;
      const platform::Picture* seen = &encoded.shown[showing];
      if (resized) {
        if (broughtBackFor != showing) {
          // Resized back to the sample's size for comparison, and only once per shown picture;
          // 8-bit pictures go to 24 bits first.
          broughtBack = ResizePicture(seen->depth() == 8 ? ToDepth24(*seen) : *seen, sample.Width(), sample.Height(), filter_);
          broughtBackFor = showing;
        }
        seen = &broughtBack;
      }
      tally.Add(sample.runs[run][i], *seen);
    }
  }
  const std::int64_t stretchPictures = PicturesInStretch(sample.stretchSeconds, candidate.imagesPerSecond);
  // For example, 100000 run bytes over 40 trial pictures and a 600-picture stretch give 1500000
  // bytes, plus the fixed bytes.
  const long double scaled = static_cast<long double>(runBytes) * static_cast<long double>(stretchPictures) /
                             static_cast<long double>(pictures);
  return TrialResult{fixedBytes + static_cast<std::uint64_t>(std::llround(scaled)), tally.Ssim()};
}

}  // namespace output
