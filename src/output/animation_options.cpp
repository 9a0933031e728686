/*
 * Turns output formats and the page's per-format choices into the AnimationOptions the writers
 * take.
 */
#include "output/animation_options.h"

#include <algorithm>

namespace output {

std::optional<AnimationFormat> AnimationFormatOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::AnimatedWebP: return AnimationFormat::WebP;
    case OutputFormat::AnimatedPng: return AnimationFormat::Apng;
    case OutputFormat::AnimatedAvif: return AnimationFormat::Avif;
    // GIF and the still formats have no animation writer.
    default: return std::nullopt;
  }
}

AnimationOptions WriterOptions(AnimationFormat format, const AnimatedImageOptions& options, int threads) {
  AnimationOptions writer;
  writer.Format = format;
  // For example, -3 becomes 0 and 1000 becomes 256.
  writer.Threads = std::clamp(threads, 0, 256);  // the encoders' own bound
  switch (format) {
    case AnimationFormat::WebP:
      writer.Quality = options.WebPQuality;
      writer.Compression = options.WebPMode;
      // Speed inverts into libwebp's method: speed 6 gives method 0, and speed 0 gives method 6.
      writer.Method = kMaxWebPSpeed - options.WebPSpeed;
      writer.SharpColour = options.WebPSharpColor;
      break;
    case AnimationFormat::Avif:
      writer.Quality = options.AvifQuality;
      writer.Speed = options.AvifSpeed;
      writer.FullChroma = options.AvifFullColor;
      break;
    // APNG takes no quality or speed here; its palette comes from AnimationFile's reduction.
    case AnimationFormat::Apng: break;
  }
  return writer;
}

}  // namespace output
