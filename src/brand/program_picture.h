// The program's picture: three frames of a video becoming pictures, white on the accent
// blue. Drawn here once for the window icons, the main window's title band and the setup
// wizard; resources/icons/mottlecast.svg, the installed icon, is the same drawing at 64 x 64.
#pragma once

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRectF>
#include <QSize>

#include "brand/colours.h"

namespace brand {

// A strip of three frames across `area`, the last one larger, in `ink` at rising opacity.
inline void DrawFrames(QPainter& painter, const QRectF& area, const QColor& ink) {
  const qreal w = area.width() / 3.6;
  const qreal h = w * 0.78;
  const qreal gap = w * 0.18;
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {
    const qreal grow = i == 2 ? 1.25 : 1.0;
    QRectF frame(area.left() + i * (w + gap), area.center().y() - h * grow / 2, w * grow, h * grow);
    QColor fill = ink;
    fill.setAlphaF(0.45 + 0.25 * i);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, w * 0.12, w * 0.12);
  }
}

// The program's picture, `size` window pixels square drawn at `scale` device pixels each,
// on a transparent background.
inline QImage ProgramPicture(int size, qreal scale) {
  QImage image(QSize(size, size) * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  QLinearGradient body(0, 0, 0, s);
  body.setColorAt(0, kAccent);
  body.setColorAt(1, kAccentDark);
  painter.setPen(Qt::NoPen);
  painter.setBrush(body);
  painter.drawRoundedRect(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94), s * 0.2, s * 0.2);
  DrawFrames(painter, QRectF(s * 0.16, s * 0.3, s * 0.68, s * 0.4), Qt::white);
  return image;
}

}  // namespace brand
