/*
 * A label that raises enter, leave, press and release as signals after the label's own handling. A
 * left release inside its rectangle also raises OnClick.
 */
#include "controls/pip_image.h"

#include <QMouseEvent>

namespace controls {

TPipImage::TPipImage(QWidget* parent) : QLabel(parent) {}

void TPipImage::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  emit OnMouseEnter();
}

void TPipImage::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit OnMouseLeave();
}

void TPipImage::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  emit OnMouseDown(event);
}

void TPipImage::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  emit OnMouseUp(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit OnClick();
}

}  // namespace controls
