// A main window with a clip in its decoder and the state a load leaves: the whole clip as the
// stretch, the handles at the bar's ends, the player buttons enabled.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "app/range_math.h"
#include "clips.h"
#include "controls/pip_button.h"
#include "output/clip_facts.h"
#include "qt_test_app.h"

namespace testqt {

// 4 s at 25 frames per second, 64 x 48: 100 frames, so neighbouring bar pixels can name one frame.
inline std::string ShortClip() {
  return testsupport::MakeClip("stretch_short.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=4",
                                                     "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "25"});
}

// The same picture in Matroska, whose video stream carries no duration of its own.
inline std::string MatroskaClip() {
  return testsupport::MakeClip("stretch_short.mkv", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=4",
                                                     "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "25"});
}

// Opens `path` in the form's decoder and sets what a successful load sets.
inline bool LoadClipState(app::TForm1& form, const std::string& path) {
  if (!form.FAVProbe->OpenFile(path)) return false;
  video::TFileStreamInfo file;
  video::TVideoStreamInfo stream;
  form.FAVProbe->GetFileInfo(file);
  form.FAVProbe->GetVideoStreamInfo(stream);
  const auto facts = output::DeriveClipFacts(file.Duration, stream.Width, stream.Height, stream.FrameRateNum,
                                             stream.FrameRateDen);
  if (!facts) return false;
  form.ClipDuration = facts->duration;
  form.ClipWidth = facts->width;
  form.ClipHeight = facts->height;
  form.ClipFrameRate = static_cast<int>(facts->frameRate);
  form.ClipFrameCount = facts->frameCount;
  form.FrameStep = facts->frameStep;
  form.RangeStart = 0;
  form.RangeEnd = facts->duration;
  form.PreviewTime = 0;
  form.PreviewFrame = 0;
  form.Panel1->move(app::range::kBarOrigin, form.Panel1->y());
  form.Panel2->move(app::range::kBarEnd, form.Panel2->y());
  form.work_image->setGeometry(app::range::kBarOrigin + 11, form.work_image->y(), 207, form.work_image->height());
  form.work_image->show();
  form.WriteStartFields(0);
  form.WriteEndFields(facts->duration);
  form.PLAY_BUTTON->setEnabled(true);
  return true;
}

// A clip's numbers without a file: 250 frames at 25 per second (10 s), the whole clip chosen.
inline void SetClipNumbers(app::TForm1& form, std::int64_t frameCount, int frameRate, std::int64_t duration) {
  form.ClipFrameCount = frameCount;
  form.ClipFrameRate = frameRate;
  form.ClipDuration = duration;
  form.RangeStart = 0;
  form.RangeEnd = duration;
  form.Panel1->move(app::range::kBarOrigin, form.Panel1->y());
  form.Panel2->move(app::range::kBarEnd, form.Panel2->y());
  form.work_image->setGeometry(app::range::kBarOrigin + 11, form.work_image->y(), 207, form.work_image->height());
  form.work_image->show();
  form.WriteStartFields(0);
  form.WriteEndFields(duration);
  form.PLAY_BUTTON->setEnabled(true);
}

// The picture a user's mouse hits on a range handle.
inline QWidget* HandlePicture(QWidget* panel) {
  QLabel* picture = panel->findChild<QLabel*>();
  return picture ? static_cast<QWidget*>(picture) : panel;
}

// A mouse event at screen x `globalX` (y on the handle row), sent to `target` through the
// application, so every application-wide filter sees it as it would see the user's.
inline void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, int globalX) {
  const QPointF global(globalX, target->mapToGlobal(QPoint(0, 5)).y());
  QMouseEvent event(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Presses the left button on a handle, moves it dx pixels in `steps` moves and releases it.
inline void DragHandle(QWidget* panel, int dx, int steps = 3, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* target = HandlePicture(panel);
  const int x0 = target->mapToGlobal(QPoint(5, 5)).x();
  SendMouse(target, QEvent::MouseButtonPress, button, button, x0);
  for (int i = 1; i <= steps; ++i) SendMouse(target, QEvent::MouseMove, Qt::NoButton, button, x0 + dx * i / steps);
  SendMouse(target, QEvent::MouseButtonRelease, button, Qt::NoButton, x0 + dx);
}

}  // namespace testqt
