// The best quality of an animated WebP or AVIF whose file fits a size limit; for APNG and
// lossless WebP, which have one size, whether that size fits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "output/animation_writer.h"
#include "platform/picture.h"

namespace output {

struct AnimationFit {
  bool fits = false;
  bool stopped = false;              // the stop check said stop; nothing else is meaningful
  int quality = -1;                  // the quality of `file` (or of the smallest file); -1 for a format without one
  std::uint64_t bytes = 0;           // the size of `file`
  std::uint64_t smallestBytes = 0;   // when nothing fits: the size at the lowest quality
  std::vector<std::uint8_t> file;    // the chosen file, complete (empty when nothing fits)
  int encodings = 0;                 // how many times the frames were encoded
};

// Whether options.Quality means something for the file's size: WebP lossy (and mixed) and AVIF.
bool QualityShapesSize(const AnimationOptions& options);

// Encodes `frames` (each shown delayMs, the whole `plays` times) in memory: with a quality that
// shapes the size, the highest quality 0..100 whose file has at most maxBytes, by halving the
// range (the lowest is tried first: when it does not fit, nothing does); otherwise once with
// `options`. The same frames and limit give the same file. stop is asked before every
// encoding with the number done so far (at most kMaxFitEncodings). Throws AnimationError.
AnimationFit FitAnimation(const AnimationOptions& options, const std::vector<platform::Picture>& frames, int delayMs,
                          std::uint16_t plays, std::uint64_t maxBytes, const std::function<bool(int done)>& stop);
inline constexpr int kMaxFitEncodings = 8;

// "quality 57, 123456 bytes" (or "123456 bytes" for a format without a quality).
std::string DescribeFit(const AnimationFit& fit);

}  // namespace output
