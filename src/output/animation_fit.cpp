#include "output/animation_fit.h"

namespace output {
namespace {

std::vector<std::uint8_t> Encode(const AnimationOptions& options, const std::vector<platform::Picture>& frames,
                                 int delayMs, std::uint16_t plays) {
  const std::unique_ptr<AnimationWriter> writer = MakeAnimationWriter(options);
  writer->Begin(frames.front().width(), frames.front().height(), plays, "");
  for (const platform::Picture& frame : frames) writer->AddFrame(frame, delayMs);
  writer->Finish();
  return writer->Bytes();
}

}  // namespace

bool QualityShapesSize(const AnimationOptions& options) {
  if (!FactsOf(options.Format).HasQuality) return false;
  return options.Format != AnimationFormat::WebP || options.Compression != WebPCompression::Lossless;
}

AnimationFit FitAnimation(const AnimationOptions& options, const std::vector<platform::Picture>& frames, int delayMs,
                          std::uint16_t plays, std::uint64_t maxBytes, const std::function<bool(int done)>& stop) {
  AnimationFit fit;
  if (frames.empty()) throw AnimationError("An animation needs at least one frame");
  AnimationOptions tried = options;
  // One encoding at `quality`; true when it fits, and it is then the choice (the search only
  // climbs past a quality that fits). The first try's size is kept for the refusal.
  const auto attempt = [&](int quality) {
    if (stop && stop(fit.encodings)) {
      fit.stopped = true;
      return false;
    }
    tried.Quality = quality;
    std::vector<std::uint8_t> file = Encode(tried, frames, delayMs, plays);
    ++fit.encodings;
    if (file.size() > maxBytes) {
      if (fit.encodings == 1) {
        fit.smallestBytes = file.size();
        fit.quality = quality;
      }
      return false;
    }
    fit.fits = true;
    fit.quality = quality;
    fit.bytes = file.size();
    fit.file = std::move(file);
    return true;
  };

  if (!QualityShapesSize(options)) {
    attempt(options.Quality);
    fit.quality = -1;
    return fit;
  }
  // Qualities up to `low` are known to fit, from `high` on known not to; a try that does not
  // fit leaves the last one that did as the choice.
  if (!attempt(0)) return fit;
  int low = 0;
  int high = 101;
  while (high - low > 1) {
    const int middle = (low + high) / 2;
    if (attempt(middle)) {
      low = middle;
    } else if (fit.stopped) {
      break;
    } else {
      high = middle;
    }
  }
  return fit;
}

std::string DescribeFit(const AnimationFit& fit) {
  const std::uint64_t bytes = fit.fits ? fit.bytes : fit.smallestBytes;
  return (fit.quality >= 0 ? "quality " + std::to_string(fit.quality) + ", " : std::string()) + std::to_string(bytes) +
         " bytes";
}

}  // namespace output
