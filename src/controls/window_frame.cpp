/*
 * Gives borderless windows a rounded visible region and lets a child widget drag its window. The
 * dragger filters the handle's mouse events. A left press first asks the window system to move the
 * window. Only when that is refused does it store the grab offset and move the window on each
 * following move until the release.
 */
#include "controls/window_frame.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QWidget>
#include <QWindow>

namespace controls {

QRegion RoundedOutline(const QRect& rect) {
  QPainterPath path;
  // A 9 x 9 corner ellipse has radius 4.5.
  path.addRoundedRect(QRectF(rect), 4.5, 4.5);
  // The region comes from the path's fill polygon, so the rounded corners become whole-pixel
  // steps.
  return QRegion(path.toFillPolygon().toPolygon());
}

TWindowDragger::TWindowDragger(QWidget* handle) : QObject(handle), handle_(handle) {
  handle_->installEventFilter(this);
}

bool TWindowDragger::eventFilter(QObject* watched, QEvent* event) {
  if (watched != handle_) return false;
  QWidget* window = handle_->window();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      QWindow* handle = window->windowHandle();
      // A successful system move takes the press; moves and the release then go to the window
      // system, and following_ stays false.
      if (handle && handle->startSystemMove()) return true;
      following_ = true;
      // Keeps the cursor at the same spot on the window: each move places the window at the cursor
      // position minus this offset.
      grabOffset_ = mouse->globalPosition().toPoint() - window->pos();
      return true;
    }
    case QEvent::MouseMove:
      if (!following_) return false;
      window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grabOffset_);
      return true;
    case QEvent::MouseButtonRelease:
      if (!following_) return false;
      following_ = false;
      return true;
    default:
      return false;
  }
}

}  // namespace controls
