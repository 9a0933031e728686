// Captions: lines of the user's own text drawn into the output pictures for a stretch of time.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "overlay/ass_renderer.h"
#include "overlay/text_overlay.h"
#include "platform/picture.h"
#include "platform/timing.h"

namespace overlay {

enum class CaptionPlacement {
  Top,     // centred across the picture, Margin pixels below its top
  Bottom,  // centred across the picture, Margin pixels above its bottom
  Point,   // the text's middle at (X, Y)
};

// The smallest and largest caption size and outline the caption fields take, in pixels.
inline constexpr int kMinCaptionSize = 4;
inline constexpr int kMaxCaptionSize = 1000;
inline constexpr double kMaxCaptionOutline = 50;
inline constexpr int kMaxCaptionMargin = 10000;

struct Caption {
  std::string Text;                   // UTF-8; a line break ('\n') starts a new line, nothing else is markup
  std::string Font = kDefaultFontFamily;  // a font family name, found through fontconfig
  int Size = 32;                      // the height of a line of text, in pixels of the output picture
  platform::Rgb Colour{255, 255, 255};
  platform::Rgb OutlineColour{0, 0, 0};
  double Outline = 2;                 // outline width in pixels; 0 for none
  CaptionPlacement Placement = CaptionPlacement::Bottom;
  int Margin = 10;                    // Top and Bottom: pixels between the picture's edge and the text
  int X = 0;                          // Point: where the text's middle goes, in output pixels
  int Y = 0;
  // Shown on the pictures whose time t (in the clip) has From <= t < To.
  platform::Microseconds From = 0;
  platform::Microseconds To = 0;
  friend bool operator==(const Caption&, const Caption&) = default;
};

// Why a caption was refused; None when it can be drawn.
enum class CaptionError {
  None,
  EmptyText,           // no text, or only white space
  TextNotUtf8,         // the text is not valid UTF-8
  NoFont,              // an empty font name
  SizeOutOfRange,      // Size outside kMinCaptionSize..kMaxCaptionSize
  OutlineOutOfRange,   // Outline outside 0..kMaxCaptionOutline
  MarginOutOfRange,    // Margin outside 0..kMaxCaptionMargin
  TimesOutOfOrder,     // From not before To
};

CaptionError CheckCaption(const Caption& caption);

// The caption's text as libass event text that shows it literally: braces and backslash
// sequences the ASS format would read as markup are escaped, line breaks become line breaks.
std::string AssText(const std::string& text);

// Draws a list of captions, each in its time. The text is laid out for the size of the first
// picture and again whenever the size changes.
class CaptionOverlay : public TextOverlay {
 public:
  // Every caption must pass CheckCaption (std::invalid_argument otherwise). Throws
  // std::runtime_error when the text renderer cannot start.
  explicit CaptionOverlay(std::vector<Caption> captions);
  ~CaptionOverlay() override;

  std::optional<Box> Draw(platform::Picture& picture, platform::Microseconds time) override;

 private:
  // Builds the track for pictures of width x height (positions and sizes are in their pixels).
  void BuildTrack(int width, int height);

  std::vector<Caption> captions_;
  std::mutex mutex_;
  AssRenderer renderer_;
  AssRenderer::Track track_;
  int trackWidth_ = 0;
  int trackHeight_ = 0;
};

}  // namespace overlay
