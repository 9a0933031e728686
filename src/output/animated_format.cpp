/*
 * Maps each animated format to its lowercase key and its display title, and maps back from a key
 * by scanning kAnimatedFormats for an exact, case-sensitive match.
 */
#include "output/animated_format.h"

namespace output {

std::string_view AnimatedFormatKey(AnimatedFormat format) {
  switch (format) {
    case AnimatedFormat::Gif: return "gif";
    case AnimatedFormat::WebP: return "webp";
    case AnimatedFormat::Apng: return "apng";
    case AnimatedFormat::Avif: return "avif";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

std::string_view AnimatedFormatTitle(AnimatedFormat format) {
  switch (format) {
    case AnimatedFormat::Gif: return "GIF";
    case AnimatedFormat::WebP: return "WebP";
    case AnimatedFormat::Apng: return "APNG";
    case AnimatedFormat::Avif: return "AVIF";
  }
  return "";
}

std::optional<AnimatedFormat> AnimatedFormatFromKey(std::string_view key) {
  for (AnimatedFormat format : kAnimatedFormats)
    if (AnimatedFormatKey(format) == key) return format;
  return std::nullopt;
}

}  // namespace output
