/*
 * Trial encoding for the GIF size search. A level indexes a ladder of High Fidelity settings built
 * from the best settings. Each run is encoded into a throwaway document whose byte count goes back
 * to PictureTrialEncoder. Palettes are planned lazily and cached per sample, and StartSample
 * clears the cache before a new sample's runs.
 */
#include "output/gif_trial_encoder.h"

#include "gif/gif_image.h"
#include "gif/hifi_fit.h"
#include "output/real_time_delays.h"

namespace output {

GifTrialEncoder::GifTrialEncoder(const gif::HifiSettings& best, ResizeFilter filter)
    : PictureTrialEncoder(filter), ladder_(gif::HifiQualityLadder(best)) {}

std::string GifTrialEncoder::DescribeLevel(int level) const { return gif::DescribeHifiSettings(Settings(level)); }

void GifTrialEncoder::StartSample(const FitSample& sample) {
  PictureTrialEncoder::StartSample(sample);
  palettes_.clear();
}

PictureTrialEncoder::RunEncoding GifTrialEncoder::EncodeRun(const FitCandidate& candidate,
                                                            const std::vector<platform::Picture>& pictures,
                                                            std::size_t run) {
  const gif::HifiSettings& settings = Settings(candidate.level);
  // The key leaves out every setting but the colour count, so levels that differ only in other
  // settings share one palette plan.
  const auto key = std::make_tuple(candidate.width, candidate.height, candidate.imagesPerSecond, run, settings.colours);
  auto planned = palettes_.find(key);
  if (planned == palettes_.end()) planned = palettes_.emplace(key, gif::PlanHifiPalettes(pictures, settings)).first;

  const auto count = static_cast<std::int64_t>(pictures.size());
  // The delays follow the run's real duration, count / imagesPerSecond seconds; for example, 10
  // pictures at 4 per second span 2.5 seconds.
  const std::vector<int> real = RealTimeDelays(count, candidate.imagesPerSecond, static_cast<double>(count) / candidate.imagesPerSecond);
  const std::vector<std::uint32_t> delays(real.begin(), real.end());
  gif::TGIFImage doc;
  RunEncoding encoding;
  gif::EncodeHighFidelity(pictures, delays, settings, doc, std::uint16_t{0}, &planned->second, &encoding.shown);
  encoding.bytes = gif::EncodedSize(doc);
  encoding.fixedBytes = gif::kHifiFixedBytes;
  return encoding;
}

}  // namespace output
