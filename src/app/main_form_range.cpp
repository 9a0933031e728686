// The stretch of the clip: the two range handles, the "Start" and "End" buttons and the six
// time fields, all kept in step with RangeStart / RangeEnd and the picture of them on screen.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/main_form.h"
#include "app/range_math.h"
#include "controls/paint_box.h"
#include "controls/pip_button.h"
#include "output/clip_facts.h"
#include "output/extraction.h"
#include "output/frame_stepping.h"
#include "platform/timing.h"

namespace app {
namespace {

// Sees every mouse press, move and release of the application before its target does and
// hands them to the main window; it never keeps an event from its target.
class RangeDragFilter : public QObject {
 public:
  explicit RangeDragFilter(TForm1* form) : QObject(form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        // Mouse events also pass through the window system's window objects; only widgets count.
        if (watched->isWidgetType()) form_->RangeHandleMouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        return false;
      default:
        return false;
    }
  }

 private:
  TForm1* form_;
};

// Sets a flag for the lifetime of the guard and puts back what it was before, so a guard
// taken inside another (a handler nested in a seek's message pump) leaves the outer one set.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = saved_; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// Hours, minutes and seconds of `time` into three fields, their change handlers kept quiet. The
// hours of the long form "h:mm:ss:zzz" may have more than two digits: minutes and seconds are
// counted from its end.
void WriteTimeFields(std::int64_t time, std::array<QLineEdit*, 3> fields, bool& suppressTimeEdits) {
  FlagGuard quiet(suppressTimeEdits);
  const QString text = QString::fromStdString(output::FormatLongTime(time));
  fields[0]->setText(text.left(text.size() - 10));
  fields[1]->setText(text.mid(text.size() - 9, 2));
  fields[2]->setText(text.mid(text.size() - 6, 2));
}

bool IsOn(const QWidget* panel, const QWidget* target) { return target == panel || panel->isAncestorOf(target); }

int GlobalX(const QMouseEvent* event) { return static_cast<int>(event->globalPosition().x()); }

}  // namespace

void TForm1::ConnectStretchAndSettings() {
  rangeDragFilter_ = new RangeDragFilter(this);
  WatchProgram(rangeDragFilter_);
  // The bar stretches between the handles, whatever their distance. It reaches under the end
  // handle, which must stay on top where the mouse takes it.
  work_image->setScaledContents(true);
  work_image->setAttribute(Qt::WA_TransparentForMouseEvents);
  Panel1->raise();
  Panel2->raise();
  connect(SpeedButton1, &QPushButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &TForm1::SpeedButton2Click);
  SpeedButton1->setCursor(Qt::DragMoveCursor);
  SpeedButton2->setCursor(Qt::DragMoveCursor);
  // textChanged, not textEdited: the handlers' own "00" write is a change of the field too
  // and runs the handler once more.
  for (QLineEdit* field : {SH_EDIT, SM_EDIT, SS_EDIT}) {
    connect(field, &QLineEdit::textChanged, this, [this, field] { StartFieldChange(field); });
  }
  for (QLineEdit* field : {EH_EDIT, EM_EDIT, ES_EDIT}) {
    connect(field, &QLineEdit::textChanged, this, [this, field] { EndFieldChange(field); });
  }
}

void TForm1::RangeHandleMouse(QWidget* target, QMouseEvent* event) {
  const bool onStart = IsOn(Panel1, target);
  const bool onEnd = IsOn(Panel2, target);
  if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton && (onStart || onEnd)) {
    DragLastX = GlobalX(event);
    DragActive = true;
    dragStartLeft_ = onStart ? Panel1->x() : Panel2->x();
  }
  if (State.ClipFrameCount == 0) return;

  FlagGuard quietFields(State.SuppressTimeEdits);
  const bool playerIdle = PLAY_BUTTON->isEnabled();  // no playback running
  if (event->type() == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton && DragActive) {
    DragActive = false;
    if (onStart && playerIdle) {
      ReleaseStartHandle();
    } else if (onEnd && playerIdle) {
      ReleaseEndHandle();
    }
  } else if (event->type() == QEvent::MouseMove && DragActive && (event->buttons() & Qt::LeftButton) && playerIdle &&
             (onStart || onEnd)) {
    const int dx = GlobalX(event) - DragLastX;
    if (onStart) {
      Panel1->move(range::DraggedStartLeft(Panel1->x(), dx, Panel2->x()), Panel1->y());
    } else {
      Panel2->move(range::DraggedEndLeft(Panel2->x(), dx, Panel1->x()), Panel2->y());
    }
    DragLastX = GlobalX(event);
    FollowSelectionBar();
  }
}

void TForm1::ReleaseStartHandle() {
  MainState& m = State;
  const range::HandleTime at = range::TimeAtHandle(Panel1->x(), m.ClipFrameCount, m.ClipFrameRate);
  const std::int64_t t = range::ReleasedTime(at.time, m.ClipDuration);
  if (t >= m.RangeEnd) {
    // Neighbouring pixels can name the same frame (a clip of fewer frames than the bar has
    // pixels), and "Start" / "End" can put both handles on one pixel. Such a start is refused
    // like a typed one, and the handle goes back to where the drag began.
    Panel1->move(dragStartLeft_, Panel1->y());
    FollowSelectionBar();
    return;
  }
  m.PreviewFrame = at.frame;
  m.PreviewTime = t;
  m.RangeStart = t;
  SeekStretchEnd(m.RangeStart);
  RepaintSeekBar();
  WriteStartFields(t);
  ApplyStretch();
}

void TForm1::ReleaseEndHandle() {
  MainState& m = State;
  const range::HandleTime at = range::TimeAtHandle(Panel2->x(), m.ClipFrameCount, m.ClipFrameRate);
  const std::int64_t t = range::ReleasedTime(at.time, m.ClipDuration);
  if (t <= m.RangeStart) {
    Panel2->move(dragStartLeft_, Panel2->y());
    FollowSelectionBar();
    return;
  }
  m.PreviewFrame = at.frame;
  m.RangeEnd = t;
  m.PreviewTime = t;
  SeekStretchEnd(m.RangeEnd);
  RepaintSeekBar();
  WriteEndFields(t);
  ApplyStretch();
}

void TForm1::SpeedButton1Click() {
  MainState& m = State;
  if (m.ClipFrameCount == 0) return;
  const std::int64_t p = Player.CurrentPosition();
  m.PreviewTime = p;
  if (p < 0 || p >= m.RangeEnd) return;
  m.RangeStart = p;
  const range::HandlePlace place = range::HandleAtTime(p, m.ClipFrameCount, m.ClipFrameRate);
  m.PreviewFrame = place.frame;
  Panel1->move(place.left, Panel1->y());
  FollowSelectionBar();
  ApplyStretch();
  RepaintSeekBar();
  // The start fields already show this position: the preview writes them as it goes.
}

void TForm1::SpeedButton2Click() {
  MainState& m = State;
  if (m.ClipFrameCount == 0) return;
  const std::int64_t p = Player.CurrentPosition();
  m.PreviewTime = p;
  if (p <= 0 || m.RangeStart >= p) return;
  m.RangeEnd = p;
  const range::HandlePlace place = range::HandleAtTime(p, m.ClipFrameCount, m.ClipFrameRate);
  m.PreviewFrame = place.frame;
  Panel2->move(place.left, Panel2->y());
  FollowSelectionBar();
  ApplyStretch();
  RepaintSeekBar();
  WriteEndFields(p);
}

void TForm1::StartFieldChange(QLineEdit* changed) {
  MainState& m = State;
  if (m.ClipFrameCount == 0 || m.SuppressTimeEdits || changed->text().size() < 2) return;
  auto typed = [this] {
    return range::FieldsTime(range::FieldNumber(SH_EDIT->text()), range::FieldNumber(SM_EDIT->text()),
                             range::FieldNumber(SS_EDIT->text()));
  };
  const std::int64_t t = typed();
  // A start at or past the clip's end, or not before the stretch's end, is refused: the fields
  // show the stretch again, so what they say is what is converted.
  if (t >= TypedTimeLimit() || t >= m.RangeEnd) {
    WriteStartFields(m.RangeStart);
    return;
  }
  m.PreviewTime = t;
  m.RangeStart = t;
  SeekStretchEnd(m.RangeStart);
  m.PreviewFrame = range::FrameAtTime(t, m.ClipFrameRate);
  RepaintSeekBar();
  Panel1->move(range::HandleAtTime(t, m.ClipFrameCount, m.ClipFrameRate).left, Panel1->y());
  FollowSelectionBar();
  ApplyStretch();
}

void TForm1::EndFieldChange(QLineEdit* changed) {
  MainState& m = State;
  if (m.ClipFrameCount == 0 || m.SuppressTimeEdits || changed->text().size() < 2) return;
  auto typed = [this] {
    return range::FieldsTime(range::FieldNumber(EH_EDIT->text()), range::FieldNumber(EM_EDIT->text()),
                             range::FieldNumber(ES_EDIT->text()));
  };
  std::int64_t t = typed();
  // An end at or past the clip's end is the clip's end, as a load sets it (typing the clip's
  // own length gives the whole clip); an end not after the start is refused. Either way the
  // fields show the stretch.
  const bool pastClip = t >= TypedTimeLimit();
  if (pastClip) t = m.ClipDuration;
  if (m.RangeStart >= t) {
    WriteEndFields(m.RangeEnd);
    return;
  }
  if (pastClip) WriteEndFields(t);
  m.PreviewTime = t;
  m.RangeEnd = t;
  SeekStretchEnd(m.RangeEnd);
  m.PreviewFrame = range::FrameAtTime(t, m.ClipFrameRate);
  RepaintSeekBar();
  Panel2->move(range::HandleAtTime(t, m.ClipFrameCount, m.ClipFrameRate).left, Panel2->y());
  FollowSelectionBar();
  ApplyStretch();
}

std::int64_t TForm1::TypedTimeLimit() {
  video::TVideoStreamInfo stream;
  if (PreviewSource* source = Player.Source()) source->GetVideoStreamInfo(stream);
  // Some containers (Matroska among them) give the video stream no duration of its own;
  // checking against -1 would turn every typed time into "00".
  return stream.DurationMicroseconds > 0 ? stream.DurationMicroseconds : State.ClipDuration;
}

void TForm1::TotalAbout() {
  MainState& m = State;
  // Subtracted in this order: each end is turned into seconds first.
  m.RangeSeconds = static_cast<double>(m.RangeEnd) / 1'000'000.0 - static_cast<double>(m.RangeStart) / 1'000'000.0;
  const double frames = m.RangeSeconds * IPS->value();
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  // A stretch of years at a high rate does not fit 32 bits; it is held at the limit.
  m.RangeFrameCount = static_cast<std::int32_t>(
      platform::RoundHalfEven(std::isnan(frames) ? 0.0 : std::clamp(frames, kLow, kHigh)));
  // The count is the output's own: the pictures the stepping includes from the stretch, the
  // clip's last picture showing one frame before its end; the output window's "Total N
  // frames." says the same once they are collected.
  std::int64_t pictures = 0;
  if (m.ClipFrameCount > 0 && m.ClipFrameRate > 0) {
    const auto lastTime = static_cast<platform::Microseconds>(
        std::llround(static_cast<double>(m.ClipFrameCount - 1) * 1e6 / m.ClipFrameRate));
    pictures = output::IncludedPictureCount(output::PlanStepping(m.RangeStart, m.RangeEnd, m.ClipFrameRate, IPS->value()),
                                            lastTime);
  }
  total_info->setText(QStringLiteral("Total about:%1 frames.").arg(static_cast<qint64>(pictures)));
}

void TForm1::WriteStartFields(std::int64_t time) { WriteTimeFields(time, {SH_EDIT, SM_EDIT, SS_EDIT}, State.SuppressTimeEdits); }

void TForm1::WriteEndFields(std::int64_t time) { WriteTimeFields(time, {EH_EDIT, EM_EDIT, ES_EDIT}, State.SuppressTimeEdits); }

void TForm1::ApplyStretch() {
  work_info->setText(QString::fromStdString(output::FormatLongTime(State.RangeEnd - State.RangeStart)));
  TotalAbout();
}

void TForm1::FollowSelectionBar() {
  const range::BarSpan bar = range::SelectionBar(Panel1->x(), Panel2->x());
  work_image->setGeometry(bar.left, work_image->y(), bar.width, work_image->height());
}

void TForm1::SeekStretchEnd(std::int64_t time) {
  // The hourglass while the preview decodes its way there.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Player.SeekAndShow(time);
  QApplication::restoreOverrideCursor();
}

}  // namespace app
