#include "setup/wizard_art.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace setup::art {
namespace {

QImage Canvas(QSize size, qreal scale) {
  QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  return image;
}

// A strip of three frames, the last one larger: the motif of a video turned into pictures.
void DrawFrames(QPainter& painter, const QRectF& area, const QColor& ink) {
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

}  // namespace

QImage SidePicture(const QString& product, qreal scale) {
  const QSize size(164, 312);
  QImage image = Canvas(size, scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, 0, size.height());
  band.setColorAt(0, kAccent);
  band.setColorAt(1, kAccentDark);
  painter.fillRect(QRect(QPoint(0, 0), size), band);

  DrawFrames(painter, QRectF(22, 60, 120, 60), Qt::white);

  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(17);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(16, 150, 132, 120), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, product);
  return image;
}

QImage ProgramPicture(int size, qreal scale) {
  QImage image = Canvas(QSize(size, size), scale);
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

}  // namespace setup::art

#include <QApplication>
#include <QStyleFactory>

namespace setup::art {

void ApplyLook(QApplication& app) {
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font = app.font();
  font.setFamily(QStringLiteral("Sans Serif"));
  font.setPixelSize(11);
  app.setFont(font);
}

}  // namespace setup::art
