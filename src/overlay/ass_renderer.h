// libass behind one small class: a library and a renderer of their own, fonts found through
// fontconfig, text shaped with HarfBuzz and FriBidi, and the rendered glyphs blended into an
// engine picture.
#pragma once

#include <memory>
#include <optional>

#include "overlay/text_overlay.h"
#include "platform/picture.h"

struct ass_library;
struct ass_renderer;
struct ass_track;

namespace overlay {

// The family libass falls back on when a named font is not installed (fonts-dejavu-core).
inline constexpr const char* kDefaultFontFamily = "DejaVu Sans";

// Owns one libass library and renderer. Not for several threads at once.
class AssRenderer {
 public:
  // Throws std::runtime_error when libass cannot start.
  AssRenderer();
  ~AssRenderer();
  AssRenderer(const AssRenderer&) = delete;
  AssRenderer& operator=(const AssRenderer&) = delete;

  // A new empty track of this renderer's library, freed with the returned pointer.
  struct TrackDeleter {
    void operator()(ass_track* track) const;
  };
  using Track = std::unique_ptr<ass_track, TrackDeleter>;
  Track NewTrack();

  // Renders what `track` shows at `now` (milliseconds, the track's own times) at the size of
  // picture (24 or 32 bits, else std::invalid_argument) and blends it in. Returns the smallest
  // box holding every pixel blended, nullopt when nothing is shown.
  std::optional<Box> Draw(platform::Picture& picture, ass_track* track, long long now);

 private:
  ass_library* library_ = nullptr;
  ass_renderer* renderer_ = nullptr;
};

}  // namespace overlay
