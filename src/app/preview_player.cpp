#include "app/preview_player.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include "output/frame_stepping.h"

namespace app {
namespace {

using platform::Microseconds;

constexpr int kPlayPauseMs = 30;
constexpr std::chrono::milliseconds kPumpInterval{100};

// The player's source as the engine's FrameSource, asked for afresh at every call.
class PlayerFrames : public output::FrameSource {
 public:
  explicit PlayerFrames(const PreviewPlayer& player) : player_(player) {}
  bool Seek(Microseconds time) override {
    PreviewSource* source = player_.Source();
    return source && source->Seek(time);
  }
  bool SeekAtOrBefore(Microseconds time) override {
    PreviewSource* source = player_.Source();
    return source && source->SeekAtOrBefore(time);
  }
  bool DecodeNextFrame() override {
    PreviewSource* source = player_.Source();
    return source && source->DecodeNextFrame();
  }
  bool EndOfStream() const override {
    const PreviewSource* source = player_.Source();
    return !source || source->EndOfStream();
  }
  bool CopyFrameTo(platform::Picture& picture) override {
    PreviewSource* source = player_.Source();
    if (!source) return false;
    source->SetOutputBits(32);
    return source->CopyFrameTo(picture);
  }
  Microseconds FrameTime() const override {
    const PreviewSource* source = player_.Source();
    return source ? source->FrameTime() : platform::NoTimestamp;
  }

 private:
  const PreviewPlayer& player_;
};

}  // namespace

PreviewPlayer::PreviewPlayer(MainState& state, QObject* parent)
    : QObject(parent),
      FAVProbe(std::make_unique<video::TFFDecoder>()),
      state_(state),
      frames_(std::make_unique<PlayerFrames>(*this)) {
  InstallDecoderStopCheck();
}

PreviewPlayer::~PreviewPlayer() = default;

PreviewSource* PreviewPlayer::Source() const {
  if (!FAVProbe) return nullptr;
  if (sourceOverride_) return sourceOverride_.get();
  if (!decoderSource_ || &decoderSource_->Decoder() != FAVProbe.get()) {
    decoderSource_ = std::make_unique<DecoderPreviewSource>(*FAVProbe);
  }
  return decoderSource_.get();
}

void PreviewPlayer::SetPreviewSource(std::unique_ptr<PreviewSource> source) { sourceOverride_ = std::move(source); }

Microseconds PreviewPlayer::CurrentPosition() const {
  const PreviewSource* source = Source();
  if (!source) return state_.EstimatedPosition;
  const Microseconds time = source->FrameTime();
  return time == 0 ? state_.EstimatedPosition : time;
}

void PreviewPlayer::WaitPumping(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Sleep until the next event or the deadline, whichever comes first: the timer's own
  // event wakes the wait at the deadline.
  QTimer deadline;
  deadline.setSingleShot(true);
  while (!Closed()) {
    const qint64 left = milliseconds - clock.elapsed();
    if (left <= 0) break;
    deadline.start(static_cast<int>(left));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

bool PreviewPlayer::ShowNextFrame() {
  // Not from inside a read that waits: the decoder is busy with it.
  if (InsideDecoderCall()) return false;
  PreviewSource* source = Source();
  if (!source || !source->DecodeNextFrame()) return false;
  state_.EstimatedPosition += state_.FrameStep;
  source->SetOutputBits(32);
  if (!source->CopyFrameTo(PreviewBitmap)) return false;
  if (OnShow) OnShow(PreviewBitmap);
  return true;
}

bool PreviewPlayer::ShowHeldFrame() {
  PreviewSource* source = Source();
  if (!source) return false;
  source->SetOutputBits(32);
  if (!source->CopyFrameTo(PreviewBitmap)) return false;
  if (OnShow) OnShow(PreviewBitmap);
  return true;
}

bool PreviewPlayer::SeekAndShow(Microseconds time) {
  if (InsideDecoderCall()) return false;
  PreviewSource* source = Source();
  if (!source) return false;
  // Esc, or Stop pressed from now on, ends a read of this seek that waits for data.
  struct Seeking {
    int& depth;
    ~Seeking() { --depth; }
  } seeking{++seekDepth_};
  seekStopMark_ = stopPresses_;
  // The picture shown is the first whose time reaches the target, with the output's own
  // tolerance: the one a stretch starting there starts with.
  const double reach = output::ReachTolerance(static_cast<double>(state_.FrameStep));
  auto reaches = [&](Microseconds position) { return static_cast<double>(position) + reach >= static_cast<double>(time); };
  // The decoder lands on the first key frame at or after where it is sent. When that is past
  // the target (or past the last key frame of the clip), the picture on display would be seconds
  // late, so the seek goes further back until it lands at or before the target. A target past
  // the clip's end still shows nothing new.
  const Microseconds tolerance = std::max<Microseconds>(state_.FrameStep / 2, 1);
  Microseconds back = 0;
  Microseconds position = 0;
  bool timed = false;  // the pictures carry their times: the decoding goes towards the target by them
  for (;;) {
    const Microseconds at = std::max<Microseconds>(time - back, 0);
    source->Seek(at);
    state_.EstimatedPosition = at;
    position = 0;
    bool decoded = false;
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (!source->DecodeNextFrame()) continue;
      decoded = true;
      state_.EstimatedPosition += state_.FrameStep;
      position = source->FrameTime();
      break;
    }
    if (!decoded) {
      // Nothing after where the seek landed: past the last key frame of the clip, when the
      // target lies inside it.
      if (at == 0 || time >= state_.ClipDuration) break;
      back = back == 0 ? 5 * platform::kMicrosecondsPerSecond : back * 2;
      continue;
    }
    // Once pictures are known to carry times (a seek going back), time 0 is the clip's start;
    // so it is when time 0 itself reaches the target.
    const Microseconds landing = position;
    timed = position > 0 || (position == 0 && (back > 0 || reaches(0)));
    if (position == 0 && !timed) {
      // Time 0 further into the clip: either the only key frame before the target is the
      // first, or the pictures carry no times. The next picture tells.
      if (!source->DecodeNextFrame()) return true;
      state_.EstimatedPosition += state_.FrameStep;
      position = source->FrameTime();
      timed = position > 0;
    }
    if (!timed) {
      // No time, or a negative one: no use decoding towards the target by time. The picture
      // the seek landed on is shown.
      ShowHeldFrame();
      return true;
    }
    const bool landedLate = landing > time + tolerance;
    if (at == 0 || !landedLate) break;
    back = back == 0 ? 5 * platform::kMicrosecondsPerSecond : back * 2;
  }
  if (!timed) {
    // Nothing could be decoded after the seek (a target past the clip's end): the display
    // keeps its picture.
    return true;
  }
  while (!reaches(position)) {
    state_.EstimatedPosition += state_.FrameStep;
    // The clip ends before the target: nothing new is shown.
    if (!source->DecodeNextFrame()) return true;
    position = source->FrameTime();
    WaitPumping(1);
    source = Source();
    if (!source) return false;
    if (state_.EscapeHeld) return false;
    if (position == platform::NoTimestamp) break;
  }
  if (position != platform::NoTimestamp) state_.EstimatedPosition = position;
  ShowHeldFrame();
  return true;
}

void PreviewPlayer::Play() {
  ++playLoopDepth_;
  while (!state_.PlaybackStopped) {
    PreviewSource* source = Source();
    if (!source) break;
    const Microseconds time = source->FrameTime();
    if (time == 0 && state_.EstimatedPosition >= state_.RangeEnd) break;
    if (!(time < state_.RangeEnd && ShowNextFrame())) break;
    WaitPumping(kPlayPauseMs);
  }
  --playLoopDepth_;
}

void PreviewPlayer::Pause() {
  ++stopPresses_;
  state_.PlaybackStopped = true;
}

void PreviewPlayer::InstallDecoderStopCheck() {
  if (FAVProbe) FAVProbe->SetStopCheck([this] { return DecoderStopCheck(); });
}

bool PreviewPlayer::DecoderStopCheck() {
  const auto now = std::chrono::steady_clock::now();
  if (!Closed() && now - lastDecoderPump_ >= kPumpInterval) {
    lastDecoderPump_ = now;
    ++decoderPumpDepth_;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --decoderPumpDepth_;
    lastDecoderPump_ = std::chrono::steady_clock::now();
  }
  if (Closed()) return true;
  if (playLoopDepth_ > 0 && state_.PlaybackStopped) return true;
  if (seekDepth_ > 0 && (state_.EscapeHeld || stopPresses_ != seekStopMark_)) return true;
  return OtherWorkStopped && OtherWorkStopped();
}

void PreviewPlayer::Close() {
  if (!InsideDecoderCall()) {
    FAVProbe.reset();
    closedDecoder_.reset();
    return;
  }
  // The close box was pressed while messages ran from inside one of the decoder's calls:
  // that call is still on the stack, so the decoder lives on until it has returned. Without
  // FAVProbe every loop ends at its next check.
  if (FAVProbe) closedDecoder_ = std::move(FAVProbe);
  QTimer::singleShot(0, this, [this] { Close(); });
}

}  // namespace app
