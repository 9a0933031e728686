// The per-format options of the animated WebP, APNG and AVIF files, as the output window's pages
// and the command line offer them, and the writer options they make.
#pragma once

#include <optional>

#include "output/animation_writer.h"
#include "output/output_types.h"

namespace output {

// The colours of an animated PNG: 24 bits, or one of the GIF's fixed palettes, through which
// every frame is reduced alike (an 8-bit file whose palette is that of the first frame).
enum class ApngColors { TrueColor24 = 0, Windows256, Netscape216, GrayScale, Windows20, Windows4Gray, Monochrome };

// The fastest speed each format offers; the slowest is 0. A WebP speed s is libwebp's method
// 6 - s, so that a higher speed is faster for both formats.
inline constexpr int kMaxWebPSpeed = 6;
inline constexpr int kMaxAvifSpeed = 10;

// Every option of the animated formats; the defaults are the writers' own.
struct AnimatedImageOptions {
  int WebPQuality = kDefaultWebPQuality;  // 0..100; lossless: how hard the encoder tries
  WebPCompression WebPMode = WebPCompression::Lossy;  // lossy, lossless or per frame the smaller
  int WebPSpeed = kMaxWebPSpeed - kDefaultWebPMethod;  // 0..kMaxWebPSpeed
  bool WebPSharpColor = false;                         // sharp RGB to YUV for saturated edges (lossy)
  ApngColors Apng = ApngColors::TrueColor24;
  bool ApngDither = true;                              // with a palette: Floyd-Steinberg
  int AvifQuality = kDefaultAvifQuality;               // 0..100
  int AvifSpeed = kDefaultAvifSpeed;                   // 0..kMaxAvifSpeed
  bool AvifFullColor = false;                          // 4:4:4 instead of 4:2:0
  friend bool operator==(const AnimatedImageOptions&, const AnimatedImageOptions&) = default;
};

// The animation writer's format for an output format; none for the GIF and the still formats.
std::optional<AnimationFormat> AnimationFormatOf(OutputFormat format);

// The writer options of `format` (one of the three) from the page's choices; `threads` as
// GenerationSettings::Threads (0 one per core).
AnimationOptions WriterOptions(AnimationFormat format, const AnimatedImageOptions& options, int threads);

}  // namespace output
