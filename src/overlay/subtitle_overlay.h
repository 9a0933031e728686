// Subtitles burnt into the output pictures: a clip's own text subtitle stream, or a subtitle
// file (.srt, .ass and the other text formats FFmpeg reads). FFmpeg decodes them to ASS
// events; libass draws them as a player would, scaled to the picture.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "overlay/ass_renderer.h"
#include "overlay/text_overlay.h"
#include "platform/picture.h"
#include "platform/timing.h"

namespace overlay {

// Why subtitles could not be read; None when they were. Message() words them for the user.
enum class SubtitleError {
  None,
  CannotOpen,      // the file cannot be opened or is not a media or subtitle file FFmpeg reads
  NoSuchStream,    // the clip has no subtitle stream of that number
  PictureStream,   // the stream holds pictures (DVD, Blu-ray subtitles), not text
  CannotDecode,    // no decoder for the stream, or a line of it failed (for example text that is not UTF-8):
                   // subtitles with lines missing are not burnt in
};

class SubtitleOverlay : public TextOverlay {
 public:
  // The result of a load: the overlay, or the error and a message naming the file.
  struct Loaded {
    std::unique_ptr<SubtitleOverlay> Overlay;
    SubtitleError Error = SubtitleError::None;
    std::string Message;
  };

  // The clip's subtitle stream number `index` (0 for its first subtitle stream, counting
  // subtitle streams only, as ffmpeg's si= does). Times are taken from the start of the
  // clip's video stream, as the decoder gives picture times.
  static Loaded FromClip(const std::string& clipPath, int index);
  // A subtitle file; its times count from the start of the video it goes with.
  static Loaded FromFile(const std::string& path);

  ~SubtitleOverlay() override;
  // Draws the subtitles shown at `time`: libass's rule, an event of start s (milliseconds) and
  // duration d is shown when s <= time in whole milliseconds (rounded down) < s + d.
  std::optional<Box> Draw(platform::Picture& picture, platform::Microseconds time) override;

  // Number of subtitle events read.
  int EventCount() const;

 private:
  SubtitleOverlay();
  static Loaded Load(const std::string& path, int index, bool fromClip);

  std::mutex mutex_;
  AssRenderer renderer_;
  AssRenderer::Track track_;
};

}  // namespace overlay
