// Main windows with a clip loaded through the window's own load, and the mouse on the range
// handles as a user moves it.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "clips.h"
#include "platform/timing.h"
#include "scripted_source.h"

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

// Loads a scripted clip with pictures at `times` (`rate` per second) through the window's own
// load; the log records every seek. Returns the source, which the window owns.
inline ScriptedSource& LoadScripted(app::TForm1& form, SourceLog& log, std::vector<platform::Microseconds> times,
                                    int rate = 25) {
  auto source = std::make_unique<ScriptedSource>(log, std::move(times), rate);
  ScriptedSource& kept = *source;
  form.Player.SetPreviewSource(std::move(source));
  form.OpenVideoFile(QStringLiteral("scripted.mp4"));
  log.seeks.clear();
  return kept;
}

// `frames` pictures at 25 per second, each carrying its own time.
inline ScriptedSource& LoadFrames(app::TForm1& form, SourceLog& log, int frames) {
  return LoadScripted(form, log, ScriptedSource::Times(frames, 25));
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

// What the mouse hits at the middle of a handle: the window's topmost widget there.
inline QWidget* WidgetOnHandle(QWidget* panel) {
  QWidget* window = panel->window();
  QWidget* hit = window->childAt(panel->mapTo(window, QPoint(panel->width() / 2, panel->height() / 2)));
  return hit ? hit : window;
}

// Presses the left button at the middle of a handle (on whatever lies on top there, as the
// user's mouse does), moves it dx pixels in `steps` moves and releases it.
inline void DragHandle(QWidget* panel, int dx, int steps = 3, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* target = WidgetOnHandle(panel);
  const int x0 = target->mapToGlobal(QPoint(0, 0)).x() + 2;
  SendMouse(target, QEvent::MouseButtonPress, button, button, x0);
  for (int i = 1; i <= steps; ++i) SendMouse(target, QEvent::MouseMove, Qt::NoButton, button, x0 + dx * i / steps);
  SendMouse(target, QEvent::MouseButtonRelease, button, Qt::NoButton, x0 + dx);
}

}  // namespace testqt
