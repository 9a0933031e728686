/*
 * Draws the effect picker's pictures in code. The icons start from a sample scene drawn large and
 * scaled down; for each effect name a copy of it goes into a 24-bit platform picture, the effect
 * changes it in place, and it comes back as an image. The background and the button strips are
 * painted on canvases sized by the device pixel ratio. Each strip holds four button looks side by
 * side, with the same icon and name drawn on each.
 */
#include "app/picker_artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <string>

#include "controls/button_art.h"
#include "controls/look.h"
#include "effects/effect_filters.h"

namespace app::artwork {
namespace look = controls::look;

namespace {

// Height of the title band; the separator under it is drawn at 29.5 so that a 1-pixel pen fills
// row 29 exactly.
constexpr int kTitleBand = 30;
constexpr QSize kEffectButton{192, 40};

// The sample as a 24-bit picture for the effects, and back.
platform::Picture ToPicture(const QImage& image) {
  // Only red, green and blue are carried over, so any alpha in the source is dropped.
  platform::Picture picture(image.width(), image.height(), 24);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      picture.setPixel(x, y, {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                              static_cast<std::uint8_t>(qBlue(c))});
    }
  }
  return picture;
}

QImage ToImage(const platform::Picture& picture) {
  // qRgb gives opaque pixels, so the image comes back fully opaque whatever the effect did.
  QImage image(picture.width(), picture.height(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const platform::Rgb c = picture.pixel(x, y);
      image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  }
  return image;
}

}  // namespace

QImage EffectSample(int side) {
  // Drawn at four times the size and scaled down, so the small icon keeps soft edges.
  const int big = side * 4;
  QImage image(big, big, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(big / 40.0, big / 40.0);  // designed on a 40 x 40 square
  QLinearGradient sky(0, 0, 0, 40);
  sky.setColorAt(0, QColor(92, 168, 255));
  sky.setColorAt(1, QColor(206, 232, 255));
  painter.fillRect(QRectF(0, 0, 40, 40), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 200, 60));
  painter.drawEllipse(QPointF(29, 11), 6, 6);
  painter.setBrush(QColor(64, 160, 84));
  QPainterPath hill;
  hill.moveTo(0, 40);
  hill.lineTo(0, 27);
  hill.cubicTo(12, 17, 24, 33, 40, 23);
  hill.lineTo(40, 40);
  painter.drawPath(hill);
  painter.setPen(QPen(QColor(40, 110, 50), 1.6));
  painter.drawLine(QPointF(11, 35), QPointF(11, 27));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(230, 40, 60));
  // Five petals, each 72 degrees apart, turned around the flower's centre at (11, 25), each an
  // ellipse set 2.6 units up from it.
  for (int petal = 0; petal < 5; ++petal) {
    painter.save();
    painter.translate(11, 25);
    painter.rotate(petal * 72.0);
    painter.drawEllipse(QPointF(0, -2.6), 1.9, 2.6);
    painter.restore();
  }
  painter.setBrush(QColor(255, 236, 120));
  painter.drawEllipse(QPointF(11, 25), 1.5, 1.5);
  painter.end();
  // Converted once more after scaling so the result is RGB32, the format ToPicture reads pixel by
  // pixel.
  return image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

QList<QImage> EffectIcons() {
  const QImage sample = EffectSample(kEffectIconSide);
  QList<QImage> icons;
  // Each effect gets a fresh copy of the sample, because the effect changes its picture in place.
  for (std::string_view name : effects::kEffectNames) {
    platform::Picture picture = ToPicture(sample);
    effects::ApplyEffectInPlace(picture, name);
    icons.push_back(ToImage(picture));
  }
  return icons;
}

QImage PickerBackground(qreal devicePixelRatio) {
  QImage image = look::Canvas(kPickerWidth, kPickerHeight, devicePixelRatio);
  image.fill(look::kWindowBody);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(QRect(0, 0, kPickerWidth, kTitleBand), look::kTitleBand);
  painter.setPen(QPen(look::kGroupBorder, 1));
  // The half-pixel offset puts the 1-pixel line on a pixel row instead of blurring it across two.
  painter.drawLine(QPointF(0, kTitleBand - 0.5), QPointF(kPickerWidth, kTitleBand - 0.5));
  controls::DrawGlyph(painter, controls::Glyph::Effects, QRectF(10, 7, 16, 16), look::kAccentDark, 1.6);
  painter.setFont(look::SansPixels(look::kCaptionPixels, true));
  painter.setPen(look::kInfoText);
  painter.drawText(QRect(32, 0, 110, kTitleBand), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Effects"));
  painter.setPen(QPen(look::kOutline, 1));
  painter.setBrush(Qt::NoBrush);
  // Inset by half a pixel and shrunk by one, so the whole outline stays inside the image.
  painter.drawRoundedRect(QRectF(0.5, 0.5, kPickerWidth - 1, kPickerHeight - 1), 4.5, 4.5);
  return image;
}

QImage EffectButtonStrip(const QImage& icon, const QString& name, qreal devicePixelRatio) {
  controls::ButtonArt art;
  art.size = kEffectButton;
  art.kind = controls::ButtonKind::Standard;
  art.background = look::kWindowBody;
  QImage strip = controls::MakeButtonStrip(art, devicePixelRatio);
  QPainter painter(&strip);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setFont(look::SansPixels(13));
  // One ink per state, in the strip's order: state 2 uses a darker accent, and state 3 also gets
  // 40% opacity below.
  const QColor ink[4] = {look::kGlyph, look::kAccentDark, look::Mix(look::kAccentDark, Qt::black, 0.15), look::kGlyph};
  for (int state = 0; state < 4; ++state) {
    const int shift = state == 2 ? 1 : 0;  // the pressed look moves its content by a pixel
    // Each state sits one button width to the right of the last, e.g. state 2 at x = 384 + 1 =
    // 385, y = 1.
    const QPointF origin(state * kEffectButton.width() + shift, shift);
    painter.setOpacity(state == 3 ? 0.4 : 1.0);
    // A 28-pixel box with 6 pixels above and below fills the 40-pixel height, so the icon is
    // centred vertically.
    const QRectF iconBox(origin.x() + 10, origin.y() + 6, 28, 28);
    painter.drawImage(iconBox, icon);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(iconBox.adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setPen(ink[state]);
    // The name starts 50 pixels in, past the icon, and gets 132 pixels of width, leaving a
    // 10-pixel right margin.
    painter.drawText(QRectF(origin.x() + 50, origin.y(), kEffectButton.width() - 60, kEffectButton.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
  }
  painter.end();
  return strip;
}

}  // namespace app::artwork
