// The file formats an animation can be written in, as destinations and the size search name them.
#pragma once

#include <optional>
#include <string_view>

namespace output {

enum class AnimatedFormat { Gif, WebP, Apng, Avif };
inline constexpr AnimatedFormat kAnimatedFormats[] = {AnimatedFormat::Gif, AnimatedFormat::WebP,
                                                      AnimatedFormat::Apng, AnimatedFormat::Avif};

// The format's word in files and on the command line: "gif", "webp", "apng", "avif".
std::string_view AnimatedFormatKey(AnimatedFormat format);
// The format as texts for the user name it: "GIF", "WebP", "APNG", "AVIF".
std::string_view AnimatedFormatTitle(AnimatedFormat format);
// The format whose key is `key` (small letters exactly), if any.
std::optional<AnimatedFormat> AnimatedFormatFromKey(std::string_view key);

}  // namespace output
