// The preview's buttons, the seek bar's clicks and the keys of the main window; the player
// (preview_player.h) does the decoding.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "app/artwork.h"
#include "app/main_form.h"
#include "controls/paint_box.h"
#include "controls/pip_button.h"

namespace app {
namespace {

using platform::Microseconds;

constexpr Microseconds kStepBack = 800'000;

std::int64_t FrameAt(Microseconds time, double frameRate) {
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
        // Space on a focused image button clicks that button; it does not also play or pause.
        if (key->key() == Qt::Key_Space && qobject_cast<controls::TPipButton*>(widget)) return false;
        if (event->type() == QEvent::KeyPress) {
          form_->FormKeyDown(key->key());
        } else {
          form_->FormKeyUp(key->key(), key->isAutoRepeat());
        }
        return false;
      }
      case QEvent::WindowDeactivate:
        // A message box or any other window taking the keys would never let the Esc
        // release reach the main window.
        if (watched == form_) form_->State.EscapeHeld = false;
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

void TForm1::WirePlayback() {
  connect(PLAY_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::PLAY_BUTTONClick);
  connect(PAUSE_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::PAUSE_BUTTONClick);
  connect(STOP_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::STOP_BUTTONClick);
  connect(PREV_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::PREV_BUTTONClick);
  connect(NEXT_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::NEXT_BUTTONClick);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(PaintBox1, &controls::TPaintBox::OnMouseDown, this,
          [this](QMouseEvent* event) { PaintBox1MouseDown(event->position().toPoint().x()); });
  WatchProgram(new PreviewEvents(this));
}

void TForm1::PLAY_BUTTONClick() {
  if (Player.InsideDecoderCall()) return;
  Timer1->start();
  State.PlaybackStopped = false;
  PLAY_BUTTON->setEnabled(false);
  PAUSE_BUTTON->setEnabled(true);
  STOP_BUTTON->setEnabled(true);
  // A Play pressed while the loop waits between frames: that loop goes on; a second one
  // on top of it would keep the first from ever ending until the second does.
  if (Player.PlayLoopDepth() > 0) return;
  Player.Play();
  if (Player.Closed()) return;
  Timer1->stop();
  State.PlaybackStopped = true;
  PLAY_BUTTON->setEnabled(true);
  PAUSE_BUTTON->setEnabled(false);
}

void TForm1::PAUSE_BUTTONClick() {
  Player.Pause();
  Timer1->stop();
}

void TForm1::STOP_BUTTONClick() {
  Player.Pause();
  Timer1->stop();
  if (Player.InsideDecoderCall()) {
    // Pressed while a read waits: the flags above end that read; the seek back to the start
    // of the stretch follows once the decoder is free again.
    QTimer::singleShot(0, this, [this] {
      if (!Player.Closed() && State.PlaybackStopped) STOP_BUTTONClick();
    });
    return;
  }
  State.PreviewTime = State.RangeStart;
  Player.SeekAndShow(State.RangeStart);
  if (Player.Closed()) return;
  State.PreviewFrame = FrameAt(State.RangeStart, State.ClipFrameRate);
  WriteStartFields(State.RangeStart);
  RepaintSeekBar();
  STOP_BUTTON->setEnabled(false);
  PAUSE_BUTTON->setEnabled(false);
  PLAY_BUTTON->setEnabled(true);
}

void TForm1::PREV_BUTTONClick() {
  if (Player.InsideDecoderCall()) return;
  const Microseconds target = Player.CurrentPosition() - kStepBack;
  if (target < 0 || !Player.SeekAndShow(target)) return;
  FollowPosition(target);
}

void TForm1::NEXT_BUTTONClick() {
  if (Player.InsideDecoderCall()) return;
  Player.ShowNextFrame();
  if (Player.Closed()) return;
  const Microseconds position = Player.CurrentPosition();
  if (position <= 0) return;
  FollowPosition(position);
}

void TForm1::FollowPosition(Microseconds position) {
  WriteStartFields(position);
  WriteEndFields(State.RangeEnd);
  State.PreviewFrame = FrameAt(position, State.ClipFrameRate);
  RepaintSeekBar();
}

void TForm1::Timer1Timer() {
  if (Player.Closed()) return;
  const Microseconds position = Player.CurrentPosition();
  if (position <= 0) return;
  FollowPosition(position);
}

void TForm1::PaintBox1MouseDown(int x) {
  if (Player.InsideDecoderCall() || State.ClipFrameCount == 0 || x - artwork::kSeekBarStart < 0) return;
  State.PreviewFrame = platform::RoundHalfEven((x - artwork::kSeekBarStart) /
                                               (artwork::kSeekBarSpan / static_cast<double>(State.ClipFrameCount)));
  const Microseconds time =
      platform::RoundHalfEven(static_cast<double>(State.PreviewFrame) / State.ClipFrameRate * 1'000'000.0);
  if (!Player.SeekAndShow(time)) return;
  RepaintSeekBar();
  WriteStartFields(time);
}

void TForm1::Toggle() {
  if (State.PlaybackStopped) {
    PLAY_BUTTONClick();
  } else {
    PAUSE_BUTTONClick();
  }
}

void TForm1::FormKeyDown(int key) {
  if (key == Qt::Key_Space) {
    Toggle();
  } else if (key == Qt::Key_Escape) {
    State.EscapeHeld = true;
  }
}

void TForm1::FormKeyUp(int key, bool autoRepeat) {
  // While Esc is held, X11 repeats it as release and press pairs: only the real release counts.
  if (key == Qt::Key_Escape && !autoRepeat) State.EscapeHeld = false;
}

}  // namespace app
