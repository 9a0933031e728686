// The preview's player: the program's one video decoder (or a scripted source in its place),
// showing the next frame, seeking and showing, the play loop, and the stop of a read that waits
// for data. It is no window: the main window draws what it shows and keeps its buttons.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

#include "app/main_state.h"
#include "app/preview_source.h"
#include "output/frame_source.h"
#include "platform/picture.h"
#include "platform/timing.h"
#include "video/ff_decoder.h"

namespace app {

class PreviewPlayer : public QObject {
  Q_OBJECT

 public:
  // Reads and keeps the stretch, the preview position and the playback flags in `state`.
  explicit PreviewPlayer(MainState& state, QObject* parent = nullptr);
  ~PreviewPlayer() override;

  // The program's one video decoder, from creation to Close(); null after it. Loops that let
  // window messages run ask Closed() again after each pump.
  std::unique_ptr<video::TFFDecoder> FAVProbe;
  // The picture last copied out for the preview, at 32 bits.
  platform::Picture PreviewBitmap;
  // Draws a picture the player shows (the main window's display, with the effect).
  std::function<void(platform::Picture&)> OnShow;
  // Whether other work that reads the decoder (a load, an extraction, a run) was asked to stop.
  std::function<bool()> OtherWorkStopped;

  // The decoder as loading and the preview drive it; null once the close sequence has run.
  PreviewSource* Source() const;
  // Puts `source` in place of the decoder for loading, the preview and the conversion (tests
  // script clips with it); the decoder itself stays the one Close() destroys.
  void SetPreviewSource(std::unique_ptr<PreviewSource> source);
  // True once the close sequence has run: loops return at their next check.
  bool Closed() const { return FAVProbe == nullptr; }
  // The source as the conversion engine reads it: through Source() at every call, so a decoder
  // released while events ran reads as the end of the video. Pictures come out at 32 bits.
  output::FrameSource& Frames() { return *frames_; }

  // The preview position: the source's FrameTime, or EstimatedPosition where that is 0.
  platform::Microseconds CurrentPosition() const;
  // Lets window messages run, at least once, until `milliseconds` have passed; sleeps between
  // events. Returns early once Closed().
  void WaitPumping(int milliseconds);
  // Decodes the next picture and shows it.
  bool ShowNextFrame();
  // Seeks to `time` and shows the first picture reaching it (as a stretch starting at `time`
  // starts with it); false when Esc or Pause/Stop ended the seek early (the display keeps its
  // picture) or the player closed. Past the clip's end nothing new is shown.
  bool SeekAndShow(platform::Microseconds time);

  // Shows frame after frame from where the source stands to the end of the stretch, every
  // 30 ms or slower, while PlaybackStopped is false; returns at the end, once paused or once
  // closed. Not re-entered: while it runs, PlayLoopDepth() is 1.
  void Play();
  // Pause or Stop pressed: PlaybackStopped is set, so a running Play ends at its next check,
  // and a seek whose read waits for data ends too.
  void Pause();
  int PlayLoopDepth() const { return playLoopDepth_; }

  // Asked by FAVProbe while it reads: lets window messages run (at most every 100 ms) and says
  // whether the work in progress was asked to stop: Pause or Stop during play, Esc or Stop
  // during a seek, OtherWorkStopped, or the close sequence.
  bool DecoderStopCheck();
  // True while window messages run from inside a decoder call: work that would start new
  // decoder work does nothing then.
  bool InsideDecoderCall() const { return decoderPumpDepth_ > 0; }

  // The close sequence's end of the decoder: at once, or, when it comes from inside one of
  // the decoder's calls, once that call has returned. Safe to call more than once.
  void Close();

 private:
  void InstallDecoderStopCheck();
  // Shows the picture the source holds (the one decoded last).
  bool ShowHeldFrame();

  MainState& state_;
  std::unique_ptr<PreviewSource> sourceOverride_;
  mutable std::unique_ptr<DecoderPreviewSource> decoderSource_;
  std::unique_ptr<output::FrameSource> frames_;
  int playLoopDepth_ = 0;
  int decoderPumpDepth_ = 0;
  int seekDepth_ = 0;
  unsigned stopPresses_ = 0;  // Pause and Stop presses, so a seek hears one made during it
  unsigned seekStopMark_ = 0;
  std::chrono::steady_clock::time_point lastDecoderPump_{};
  std::unique_ptr<video::TFFDecoder> closedDecoder_;
};

}  // namespace app
