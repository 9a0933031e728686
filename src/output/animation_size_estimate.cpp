/*
 * Estimates an animation's file size by encoding a sample in memory. One frame gives the fixed
 * cost, the whole sample gives the growth per frame, and the total is extrapolated linearly to
 * totalFrames.
 */
#include "output/animation_size_estimate.h"

namespace output {
namespace {

std::uint64_t EncodedSize(const AnimationOptions& options, const std::vector<platform::Picture>& frames,
                          std::size_t count, int delayMs) {
  const auto writer = MakeAnimationWriter(options);
  writer->Begin(frames.front().width(), frames.front().height(), 0, "");
  for (std::size_t i = 0; i < count; ++i) writer->AddFrame(frames[i], delayMs);
  return writer->Finish();
}

}  // namespace

std::uint64_t EstimateAnimationSize(const AnimationOptions& options, const std::vector<platform::Picture>& sample,
                                    std::int64_t totalFrames, int delayMs) {
  if (sample.empty() || totalFrames <= 0) return 0;
  const std::uint64_t first = EncodedSize(options, sample, 1, delayMs);
  // With one sample frame, every frame is assumed to cost as much as the first.
  if (sample.size() == 1 || totalFrames == 1) return first * static_cast<std::uint64_t>(totalFrames);
  const std::uint64_t all = EncodedSize(options, sample, sample.size(), delayMs);
  // Example: first 1000 and all five frames 3000 give 500 per further frame, so 100 frames
  // estimate 1000 + 99 x 500 = 50500.
  const long double perFrame =
      static_cast<long double>(all > first ? all - first : 0) / static_cast<long double>(sample.size() - 1);
  // Adding 0.5 before truncation rounds to the nearest byte.
  return first + static_cast<std::uint64_t>(perFrame * static_cast<long double>(totalFrames - 1) + 0.5L);
}

}  // namespace output
