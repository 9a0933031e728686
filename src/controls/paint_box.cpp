/*
 * A widget that leaves its painting to the owner's OnPaint callback and reports mouse presses as a
 * signal.
 */
#include "controls/paint_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace controls {

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(painter);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) { emit OnMouseDown(event); }

}  // namespace controls
