// Text drawn into the output pictures after the effect and before colour reduction: the
// user's captions and a clip's subtitles.
#pragma once

#include <optional>

#include "platform/picture.h"
#include "platform/timing.h"

namespace overlay {

// A rectangle of a picture: top-left corner (X, Y), Width x Height pixels.
struct Box {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// Draws what is shown at one time of the clip into a picture. Draw may be called from several
// threads; the calls are taken one at a time.
class TextOverlay {
 public:
  virtual ~TextOverlay() = default;
  // Draws into a 24- or 32-bit picture (std::invalid_argument for other depths) what is shown
  // at `time` (the picture's time in the clip, from the start of its video stream), anti-aliased
  // over what the picture holds. Returns the smallest box holding every pixel blended (so
  // every pixel changed), nullopt when nothing is shown then. The same text, time and picture always give
  // the same pixels.
  virtual std::optional<Box> Draw(platform::Picture& picture, platform::Microseconds time) = 0;
};

}  // namespace overlay
