/*
 * Draws the tall picture of the welcome and finished pages with QPainter, and sets the Fusion
 * style and font that the wizard and the uninstaller share.
 */
#include "setup/wizard_art.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "brand/program_picture.h"

namespace setup::art {
namespace {

QImage Canvas(QSize size, qreal scale) {
  // The buffer holds size times scale pixels, while the device pixel ratio keeps painting in 164 x
  // 312 logical units; a scale of 2 gives 328 x 624 pixels.
  QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  // A new QImage's pixels are not set, so the canvas is cleared to transparent first.
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

QImage SidePicture(const QString& product, qreal scale) {
  const QSize size(164, 312);
  QImage image = Canvas(size, scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, 0, size.height());
  band.setColorAt(0, brand::kAccent);
  band.setColorAt(1, brand::kAccentDark);
  painter.fillRect(QRect(QPoint(0, 0), size), band);

  // The frames fill the upper band; the product name goes below them at y 150 and wraps within 132
  // units.
  brand::DrawFrames(painter, QRectF(22, 60, 120, 60), Qt::white);

  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(17);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(16, 150, 132, 120), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, product);
  return image;
}

}  // namespace setup::art

#include <QApplication>
#include <QStyleFactory>

namespace setup::art {

void ApplyLook(QApplication& app) {
  // Fusion gives the same look on every desktop.
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font = app.font();
  font.setFamily(QStringLiteral("Sans Serif"));
  font.setPixelSize(11);
  app.setFont(font);
}

}  // namespace setup::art
