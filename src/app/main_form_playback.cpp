// The preview: playing, pausing, stepping, seeking, the seek bar and the keys of the main window.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "app/artwork.h"
#include "app/main_form.h"
#include "controls/paint_box.h"
#include "controls/pip_button.h"
#include "effects/effect_filters.h"
#include "platform/qt/qt_picture.h"

namespace app {
namespace {

using platform::Microseconds;

constexpr int kBarStart = 6;          // first column of the filled part of the seek bar
constexpr double kBarSpan = 207.0;    // columns from the first to the last filled column
constexpr Microseconds kStepBack = 800'000;
constexpr int kPlayPauseMs = 30;

std::int64_t FrameAt(Microseconds time, int frameRate) {
  return platform::RoundHalfEven(static_cast<double>(time) / 1'000'000.0 * frameRate);
}

// Sees every key and activation change of the program; acts on those of the main window and
// never swallows an event, so fields still get their keys.
class PreviewEvents : public QObject {
 public:
  explicit PreviewEvents(TForm1* form) : QObject(form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != form_ || !FirstReceiver(widget)) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress) {
          if (widget == form_->path && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            form_->pathKeyPress();
          }
          form_->FormKeyDown(key->key());
        } else {
          form_->FormKeyUp(key->key(), key->isAutoRepeat());
        }
        return false;
      }
      case QEvent::WindowDeactivate:
        // A message box or any other window taking the keys would never let the Esc
        // release reach the main window.
        if (watched == form_) form_->EscapeHeld = false;
        return false;
      case QEvent::MouseButtonRelease:
        if (watched == form_->display) {
          auto* mouse = static_cast<QMouseEvent*>(event);
          if (mouse->button() == Qt::LeftButton && form_->display->rect().contains(mouse->position().toPoint())) {
            form_->Toggle();
          }
        }
        return false;
      default:
        return false;
    }
  }

 private:
  // A key travels from the focus widget up through its parents while they ignore it, and
  // every step passes the application's filters: only its first stop counts.
  static bool FirstReceiver(QWidget* widget) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == widget->window()) return widget == focus;
    return widget == widget->window();
  }

  TForm1* form_;
};

}  // namespace

PreviewSource* TForm1::Source() {
  if (!FAVProbe) return nullptr;
  if (sourceOverride_) return sourceOverride_.get();
  if (!decoderSource_ || &decoderSource_->Decoder() != FAVProbe.get()) {
    decoderSource_ = std::make_unique<DecoderPreviewSource>(*FAVProbe);
  }
  return decoderSource_.get();
}

void TForm1::SetPreviewSource(std::unique_ptr<PreviewSource> source) { sourceOverride_ = std::move(source); }

void TForm1::WireLoadAndPlayback() {
  connect(OPEN_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::OPEN_BUTTONClick);
  connect(PLAY_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::PLAY_BUTTONClick);
  connect(PAUSE_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::PAUSE_BUTTONClick);
  connect(STOP_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::STOP_BUTTONClick);
  connect(PREV_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::PREV_BUTTONClick);
  connect(NEXT_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::NEXT_BUTTONClick);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(PaintBox1, &controls::TPaintBox::OnMouseDown, this,
          [this](QMouseEvent* event) { PaintBox1MouseDown(event->position().toPoint().x()); });
  auto* events = new PreviewEvents(this);
  qApp->installEventFilter(events);
  displayPicture_ = platform::Picture(display->width(), display->height(), 32);
}

Microseconds TForm1::CurrentPosition() {
  PreviewSource* source = Source();
  if (!source) return EstimatedPosition;
  const Microseconds time = source->FrameTime();
  return time == 0 ? EstimatedPosition : time;
}

void TForm1::WaitPumping(int milliseconds) {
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

void TForm1::DrawPreview(platform::Picture& frame) {
  if (displayPicture_.width() != display->width() || displayPicture_.height() != display->height()) {
    displayPicture_ = platform::Picture(display->width(), display->height(), 32);
  }
  effects::DrawFrameWithEffect(displayPicture_, frame, SelectedEffect.toStdString());
  display->setPixmap(QPixmap::fromImage(platform::AsQImage(displayPicture_).copy()));
}

bool TForm1::ShowNextFrame() {
  // Not from inside a read that waits: the decoder is busy with it.
  if (InsideDecoderCall()) return false;
  PreviewSource* source = Source();
  if (!source || !source->DecodeNextFrame()) return false;
  EstimatedPosition += FrameStep;
  source->SetOutputBits(32);
  if (!source->CopyFrameTo(PreviewBitmap)) return false;
  DrawPreview(PreviewBitmap);
  return true;
}

bool TForm1::SeekAndShow(Microseconds time) {
  if (InsideDecoderCall()) return false;
  PreviewSource* source = Source();
  if (!source) return false;
  // Esc, or Stop pressed from now on, ends a read of this seek that waits for data.
  struct Seeking {
    int& depth;
    ~Seeking() { --depth; }
  } seeking{++seekDepth_};
  seekStopMark_ = stopPresses_;
  // The decoder lands on the first key frame at or after where it is sent. When that is past
  // the target (or past the last key frame of the clip), the picture on display would be seconds
  // late, so the seek goes further back until it lands at or before the target. A target past
  // the clip's end still shows nothing new.
  const Microseconds tolerance = std::max<Microseconds>(FrameStep / 2, 1);
  Microseconds back = 0;
  Microseconds position = 0;
  for (;;) {
    const Microseconds at = std::max<Microseconds>(time - back, 0);
    source->Seek(at);
    EstimatedPosition = at;
    position = 0;
    bool decoded = false;
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (!source->DecodeNextFrame()) continue;
      decoded = true;
      EstimatedPosition += FrameStep;
      position = source->FrameTime();
      // Once pictures are known to carry times (a seek going back), time 0 is the clip's start.
      if (position > 0 || (back > 0 && position == 0)) break;
      // The first picture after the seek has time 0, no time or a negative one: no use
      // decoding towards the target by time.
      ShowNextFrame();
      return true;
    }
    const bool landedLate = decoded ? position > time + tolerance : time < ClipDuration;
    if (at == 0 || !landedLate) break;
    back = back == 0 ? 5 * platform::kMicrosecondsPerSecond : back * 2;
  }
  while (position < time) {
    EstimatedPosition += FrameStep;
    if (!source->DecodeNextFrame()) break;
    position = source->FrameTime();
    WaitPumping(1);
    source = Source();
    if (!source) return false;
    if (EscapeHeld) return false;
  }
  ShowNextFrame();
  EstimatedPosition += FrameStep;
  return true;
}

void TForm1::RepaintSeekBar() {
  QImage bar = artwork::SeekBarEmpty();
  if (ClipFrameCount != 0) {
    // The filled part runs from column 6 to 6 + e, and never past the bar's own width
    // whatever PreviewFrame says.
    const double scaled = static_cast<double>(PreviewFrame) * (kBarSpan / static_cast<double>(ClipFrameCount));
    const double lastColumn = std::clamp(scaled, -1.0, static_cast<double>(bar.width()));
    const std::int64_t e = platform::RoundHalfEven(lastColumn);
    if (e >= 0) {
      const int right = std::min<std::int64_t>(kBarStart + e, bar.width() - 1);
      QPainter painter(&bar);
      const QImage column = artwork::SeekBarFilled();
      painter.drawImage(QRect(kBarStart, 0, right - kBarStart + 1, bar.height()), column);
    }
  }
  SeekBarBuffer = bar;
  PaintBox1->update();
}

void TForm1::PLAY_BUTTONClick() {
  if (InsideDecoderCall()) return;
  Timer1->start();
  PlaybackStopped = false;
  PLAY_BUTTON->setEnabled(false);
  PAUSE_BUTTON->setEnabled(true);
  STOP_BUTTON->setEnabled(true);
  // A Play pressed while the loop waits between frames: that loop goes on; a second one
  // on top of it would keep the first from ever ending until the second does.
  if (playLoopDepth_ > 0) return;
  ++playLoopDepth_;
  while (!PlaybackStopped) {
    PreviewSource* source = Source();
    if (!source) break;
    const Microseconds time = source->FrameTime();
    if (time == 0 && EstimatedPosition >= RangeEnd) break;
    if (!(time < RangeEnd && ShowNextFrame())) break;
    WaitPumping(kPlayPauseMs);
  }
  --playLoopDepth_;
  if (Closed()) return;
  Timer1->stop();
  PlaybackStopped = true;
  PLAY_BUTTON->setEnabled(true);
  PAUSE_BUTTON->setEnabled(false);
}

void TForm1::PAUSE_BUTTONClick() {
  ++stopPresses_;
  PlaybackStopped = true;
  Timer1->stop();
}

void TForm1::STOP_BUTTONClick() {
  ++stopPresses_;
  PlaybackStopped = true;
  Timer1->stop();
  if (InsideDecoderCall()) {
    // Pressed while a read waits: the flags above end that read; the seek back to the start
    // of the stretch follows once the decoder is free again.
    QTimer::singleShot(0, this, [this] {
      if (!Closed() && PlaybackStopped) STOP_BUTTONClick();
    });
    return;
  }
  PreviewTime = RangeStart;
  SeekAndShow(RangeStart);
  if (Closed()) return;
  PreviewFrame = FrameAt(RangeStart, ClipFrameRate);
  WriteStartFields(RangeStart);
  RepaintSeekBar();
  STOP_BUTTON->setEnabled(false);
  PAUSE_BUTTON->setEnabled(false);
  PLAY_BUTTON->setEnabled(true);
}

void TForm1::PREV_BUTTONClick() {
  if (InsideDecoderCall()) return;
  const Microseconds target = CurrentPosition() - kStepBack;
  if (target < 0 || !SeekAndShow(target)) return;
  FollowPosition(target);
}

void TForm1::NEXT_BUTTONClick() {
  if (InsideDecoderCall()) return;
  ShowNextFrame();
  if (Closed()) return;
  const Microseconds position = CurrentPosition();
  if (position <= 0) return;
  FollowPosition(position);
}

void TForm1::FollowPosition(Microseconds position) {
  WriteStartFields(position);
  WriteEndFields(RangeEnd);
  PreviewFrame = FrameAt(position, ClipFrameRate);
  RepaintSeekBar();
}

void TForm1::Timer1Timer() {
  if (Closed()) return;
  const Microseconds position = CurrentPosition();
  if (position <= 0) return;
  FollowPosition(position);
}

void TForm1::PaintBox1MouseDown(int x) {
  if (InsideDecoderCall() || ClipFrameCount == 0 || x - kBarStart < 0) return;
  PreviewFrame = platform::RoundHalfEven((x - kBarStart) / (kBarSpan / static_cast<double>(ClipFrameCount)));
  const Microseconds time =
      platform::RoundHalfEven(static_cast<double>(PreviewFrame) / ClipFrameRate * 1'000'000.0);
  if (!SeekAndShow(time)) return;
  RepaintSeekBar();
  WriteStartFields(time);
}

void TForm1::Toggle() {
  if (PlaybackStopped) {
    PLAY_BUTTONClick();
  } else {
    PAUSE_BUTTONClick();
  }
}

void TForm1::FormKeyDown(int key) {
  if (key == Qt::Key_Space) {
    Toggle();
  } else if (key == Qt::Key_Escape) {
    EscapeHeld = true;
  }
}

void TForm1::FormKeyUp(int key, bool autoRepeat) {
  // While Esc is held, X11 repeats it as release and press pairs: only the real release counts.
  if (key == Qt::Key_Escape && !autoRepeat) EscapeHeld = false;
}

}  // namespace app
