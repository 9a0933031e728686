/*
 * Paints button artwork in code with QPainter. MakeButtonStrip has DrawFace paint the normal,
 * hover and pressed states at kScale times the size, derives the disabled state from the normal
 * face, scales each down to device pixels and lays them side by side in one opaque image. FaceFor
 * picks fill, border, ink and a pressed-in shift for each kind and state (0 normal, 1 hover, 2
 * pressed). DrawFace centres glyph and text and calls DrawGlyph, which other callers can also use
 * directly.
 */
#include "controls/button_art.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>

#include "controls/look.h"

namespace controls {
namespace {

// Every face is painted at this multiple of its size and scaled down afterwards.
constexpr int kScale = 2;

struct Face {
  QColor fill;
  QColor border;
  QColor ink;
  // Set only for pressed faces; it moves glyph and text down and right.
  bool shift = false;
};

// Any state other than 1 or 2 gets the normal face, and kinds not listed share the Standard faces.
Face FaceFor(ButtonKind kind, int state) {
  const QColor white(255, 255, 255);
  switch (kind) {
    case ButtonKind::Primary:
      if (state == 1) return {look::Mix(look::kAccent, white, 0.14), look::kAccent, white};
      if (state == 2) return {look::kAccentDark, look::Mix(look::kAccentDark, Qt::black, 0.2), white, true};
      return {look::kAccent, look::kAccentDark, white};
    case ButtonKind::Flat:
    case ButtonKind::FlatDanger: {
      const bool danger = kind == ButtonKind::FlatDanger;
      // A plain Flat hover is black at alpha 22 over the background, so it darkens whatever
      // background lies behind it.
      if (state == 1) return {danger ? look::kDanger : QColor(0, 0, 0, 22), Qt::transparent, danger ? white : look::kInfoText};
      if (state == 2)
        return {danger ? look::Mix(look::kDanger, Qt::black, 0.2) : QColor(0, 0, 0, 44), Qt::transparent,
                danger ? white : look::kInfoText, true};
      // A normal Flat face is fully transparent, so only the background shows.
      return {Qt::transparent, Qt::transparent, look::kGlyph};
    }
    case ButtonKind::Standard:
    default:
      if (state == 1) return {look::Mix(white, look::kAccent, 0.10), look::Mix(look::kAccent, white, 0.35), look::kAccentDark};
      if (state == 2)
        return {look::Mix(white, look::kAccent, 0.24), look::kAccent, look::Mix(look::kAccentDark, Qt::black, 0.15), true};
      return {QColor(253, 253, 253), QColor(200, 202, 208), look::kGlyph};
  }
}

// Draws one enabled state at twice the size, background included.
QImage DrawFace(const ButtonArt& art, int state) {
  const QSize size = art.size * kScale;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // The background goes down first so transparent and translucent faces are seen over it.
  image.fill(art.background);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  Face face = FaceFor(art.kind, state);
  // A custom ink applies to the normal state only; hover and pressed keep the kind's ink.
  if (art.ink.isValid() && state == 0) face.ink = art.ink;
  // The 1.5 inset keeps the 2-pixel border stroke inside the image. The radius is capped at half
  // the height: a 24-pixel button becomes 48 here, the body is 45 high and the radius is min(10,
  // 22.5) = 10.
  const QRectF body = QRectF(image.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  const double radius = std::min(10.0, body.height() / 2.0);
  // A transparent border is drawn with no pen at all.
  painter.setPen(face.border.alpha() ? QPen(face.border, 2.0) : Qt::NoPen);
  painter.setBrush(face.fill);
  painter.drawRoundedRect(body, radius, radius);
  // The shift comes after the body is drawn, so only the content moves, by 2 image pixels, which
  // is 1 pixel after scaling down.
  if (face.shift) painter.translate(kScale * 1, kScale * 1);

  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(art.textPixels * kScale);
  font.setBold(art.bold);
  const QFontMetricsF metrics(font);
  // The glyph is 56 % of the height, capped at 34 image pixels: height 28 gives 56 * 0.56 = 31.36,
  // and height 40 gives 44.8, capped to 34.
  const double glyphSide = art.glyph == Glyph::None ? 0.0 : std::min(size.height() * 0.56, 17.0 * kScale);
  // The gap exists only when there are both a glyph and text.
  const double gap = (glyphSide > 0 && !art.text.isEmpty()) ? 7.0 * kScale : 0.0;
  const double textWidth = art.text.isEmpty() ? 0.0 : metrics.horizontalAdvance(art.text);
  const double total = glyphSide + gap + textWidth;
  // Glyph, gap and text are centred as one group.
  double x = (size.width() - total) / 2.0;
  if (glyphSide > 0) {
    const QRectF box(x, (size.height() - glyphSide) / 2.0, glyphSide, glyphSide);
    // The pen is never thinner than 2.6 image pixels; glyphs wider than 20.8 get side / 8.
    DrawGlyph(painter, art.glyph, box, face.ink, std::max(2.6, glyphSide / 8.0));
    x += glyphSide + gap;
  }
  if (!art.text.isEmpty()) {
    painter.setFont(font);
    painter.setPen(face.ink);
    // Two pixels of slack keep rounding from clipping the last letter.
    painter.drawText(QRectF(x, 0, textWidth + 2, size.height()), Qt::AlignVCenter | Qt::AlignLeft, art.text);
  }
  return image;
}

// The disabled look: the normal face without colour at 40 % over the background.
QImage Disabled(const QImage& normal, const QColor& background) {
  // Each pixel becomes its grey value with full alpha.
  QImage grey = normal.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grey.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      const int g = qGray(line[x]);
      line[x] = qRgb(g, g, g);
    }
  }
  QImage out(normal.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(background);
  QPainter painter(&out);
  // Drawn at 40 % opacity, the grey face leaves 60 % of the background showing through.
  painter.setOpacity(0.4);
  painter.drawImage(0, 0, grey);
  return out;
}

}  // namespace

ButtonArt Art(QSize size, Glyph glyph, const QString& text, ButtonKind kind, const QColor& background) {
  ButtonArt art;
  art.size = size;
  art.glyph = glyph;
  art.text = text;
  art.kind = kind;
  art.background = background;
  return art;
}

QImage MakeButtonStrip(const ButtonArt& art, qreal devicePixelRatio) {
  // An empty size gives a null image.
  if (art.size.isEmpty()) return {};
  // A ratio of zero or below is treated as 1.
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // 32 by 24 at ratio 1.5 gives 48 by 36 per state, so the strip is 192 by 36.
  const QSize state(qRound(art.size.width() * ratio), qRound(art.size.height() * ratio));
  QImage strip(state.width() * 4, state.height(), QImage::Format_RGB32);
  strip.fill(art.background);
  {
    // The painter is destroyed at the end of this block, ending painting before the ratio is set
    // and the strip returned.
    QPainter painter(&strip);
    const QImage normal = DrawFace(art, 0);
    // The disabled state is derived from the normal face already drawn, not painted anew.
    const QImage states[4] = {normal, DrawFace(art, 1), DrawFace(art, 2), Disabled(normal, art.background)};
    for (int i = 0; i < 4; ++i) {
      // Each axis is rounded separately, so the aspect ratio is ignored to fill the state exactly.
      const QImage scaled = states[i].scaled(state, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      painter.drawImage(i * state.width(), 0, scaled);
    }
  }
  // With this ratio Qt draws the strip at art.size window pixels per state.
  strip.setDevicePixelRatio(ratio);
  return strip;
}

void DrawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour, double penWidth) {
  // Save and restore leave the caller's pen, brush, hints and transform as they were.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(colour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Glyphs are designed on a unit square.
  auto p = [&box](double u, double v) { return QPointF(box.left() + u * box.width(), box.top() + v * box.height()); };
  auto r = [&box](double u, double v, double w, double h) {
    return QRectF(box.left() + u * box.width(), box.top() + v * box.height(), w * box.width(), h * box.height());
  };
  switch (glyph) {
    case Glyph::None:
      break;
    case Glyph::Play: {
      QPainterPath path;
      path.moveTo(p(0.28, 0.14));
      path.lineTo(p(0.84, 0.5));
      path.lineTo(p(0.28, 0.86));
      path.closeSubpath();
      painter.setBrush(colour);
      painter.drawPath(path);
      break;
    }
    case Glyph::Pause:
      painter.setBrush(colour);
      painter.drawRoundedRect(r(0.24, 0.16, 0.14, 0.68), 1.5, 1.5);
      painter.drawRoundedRect(r(0.62, 0.16, 0.14, 0.68), 1.5, 1.5);
      break;
    case Glyph::Stop:
      painter.setBrush(colour);
      painter.drawRoundedRect(r(0.2, 0.2, 0.6, 0.6), 2.5, 2.5);
      break;
    case Glyph::StepBack:
    case Glyph::StepForward: {
      const bool back = glyph == Glyph::StepBack;
      // For StepBack, m mirrors u about the box's centre.
      auto m = [&](double u, double v) { return back ? p(1.0 - u, v) : p(u, v); };
      QPainterPath path;
      path.moveTo(m(0.18, 0.18));
      path.lineTo(m(0.64, 0.5));
      path.lineTo(m(0.18, 0.82));
      path.closeSubpath();
      painter.setBrush(colour);
      painter.drawPath(path);
      painter.drawLine(m(0.8, 0.18), m(0.8, 0.82));
      break;
    }
    case Glyph::Camera:
      painter.drawRoundedRect(r(0.08, 0.28, 0.84, 0.58), 3, 3);
      painter.drawLine(p(0.34, 0.28), p(0.40, 0.16));
      painter.drawLine(p(0.40, 0.16), p(0.60, 0.16));
      painter.drawLine(p(0.60, 0.16), p(0.66, 0.28));
      painter.drawEllipse(p(0.5, 0.57), 0.17 * box.width(), 0.17 * box.height());
      break;
    case Glyph::Folder: {
      QPainterPath path;
      path.moveTo(p(0.08, 0.82));
      path.lineTo(p(0.08, 0.2));
      path.lineTo(p(0.38, 0.2));
      path.lineTo(p(0.46, 0.3));
      path.lineTo(p(0.92, 0.3));
      path.lineTo(p(0.92, 0.82));
      path.closeSubpath();
      painter.drawPath(path);
      painter.drawLine(p(0.08, 0.42), p(0.92, 0.42));
      break;
    }
    case Glyph::Minimise:
      painter.drawLine(p(0.22, 0.62), p(0.78, 0.62));
      break;
    case Glyph::Close:
      painter.drawLine(p(0.25, 0.25), p(0.75, 0.75));
      painter.drawLine(p(0.75, 0.25), p(0.25, 0.75));
      break;
    case Glyph::Help:
    case Glyph::Info: {
      painter.drawEllipse(r(0.1, 0.1, 0.8, 0.8));
      if (glyph == Glyph::Info) {
        painter.drawLine(p(0.5, 0.48), p(0.5, 0.7));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The dot's radius follows the pen width, so it matches the stroke.
        painter.drawEllipse(p(0.5, 0.29), penWidth * 0.6, penWidth * 0.6);
      } else {
        QPainterPath hook;
        hook.moveTo(p(0.37, 0.38));
        hook.cubicTo(p(0.37, 0.22), p(0.64, 0.22), p(0.64, 0.38));
        hook.cubicTo(p(0.64, 0.5), p(0.5, 0.48), p(0.5, 0.6));
        painter.drawPath(hook);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(p(0.5, 0.73), penWidth * 0.6, penWidth * 0.6);
      }
      break;
    }
    case Glyph::Home: {
      QPainterPath path;
      path.moveTo(p(0.1, 0.48));
      path.lineTo(p(0.5, 0.12));
      path.lineTo(p(0.9, 0.48));
      painter.drawPath(path);
      QPainterPath body;
      body.moveTo(p(0.22, 0.4));
      body.lineTo(p(0.22, 0.86));
      body.lineTo(p(0.78, 0.86));
      body.lineTo(p(0.78, 0.4));
      painter.drawPath(body);
      painter.drawRect(r(0.42, 0.6, 0.16, 0.26));
      break;
    }
    case Glyph::Mail:
      painter.drawRoundedRect(r(0.08, 0.22, 0.84, 0.56), 2, 2);
      painter.drawLine(p(0.1, 0.26), p(0.5, 0.55));
      painter.drawLine(p(0.5, 0.55), p(0.9, 0.26));
      break;
    case Glyph::Effects:
      // A wand with a sparkle.
      painter.drawLine(p(0.14, 0.86), p(0.6, 0.4));
      painter.drawLine(p(0.72, 0.1), p(0.72, 0.34));
      painter.drawLine(p(0.6, 0.22), p(0.84, 0.22));
      painter.drawLine(p(0.86, 0.5), p(0.86, 0.62));
      painter.drawLine(p(0.8, 0.56), p(0.92, 0.56));
      painter.drawLine(p(0.36, 0.12), p(0.36, 0.24));
      painter.drawLine(p(0.3, 0.18), p(0.42, 0.18));
      break;
    case Glyph::Plus:
      painter.drawLine(p(0.2, 0.5), p(0.8, 0.5));
      painter.drawLine(p(0.5, 0.2), p(0.5, 0.8));
      break;
    case Glyph::Minus:
      painter.drawLine(p(0.2, 0.5), p(0.8, 0.5));
      break;
    case Glyph::Film:
    case Glyph::Convert: {
      // A strip of frames, the program's own motif; Convert adds an arrow out of it.
      const double w = glyph == Glyph::Convert ? 0.56 : 0.84;
      painter.drawRoundedRect(r(0.08, 0.16, w, 0.68), 2, 2);
      for (int i = 0; i < 4; ++i) {
        // The holes sit at the centres of four equal quarters: with w 0.84 they fall at 0.185,
        // 0.395, 0.605 and 0.815.
        const double u = 0.08 + (i + 0.5) * w / 4.0;
        painter.drawPoint(p(u, 0.27));
        painter.drawPoint(p(u, 0.73));
      }
      // The vertical line at the strip's middle divides it into two frames.
      painter.drawLine(p(0.08 + w / 2, 0.38), p(0.08 + w / 2, 0.62));
      if (glyph == Glyph::Convert) {
        painter.drawLine(p(0.7, 0.5), p(0.94, 0.5));
        // Both arrowhead strokes end at the arrow's tip, 0.94 across and halfway down.
        painter.drawLine(p(0.84, 0.38), p(0.94, 0.5));
        painter.drawLine(p(0.84, 0.62), p(0.94, 0.5));
      }
      break;
    }
  }
  painter.restore();
}

}  // namespace controls
