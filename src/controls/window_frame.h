// Borderless windows: the rounded outline and moving a window by its background picture.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRegion>

class QWidget;

namespace controls {

// The visible region of a window: `rect` as a rounded rectangle with a 9 x 9 corner ellipse.
QRegion RoundedOutline(const QRect& rect);

// Installed on a window's background picture: a left press there moves the whole window,
// through the window system's own move where it allows one, else by following the mouse.
class TWindowDragger : public QObject {
  Q_OBJECT

 public:
  // Watches `handle` (not owned); the window moved is handle->window().
  explicit TWindowDragger(QWidget* handle);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* handle_;
  bool following_ = false;
  QPoint grabOffset_;
};

}  // namespace controls
