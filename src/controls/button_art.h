// Artwork of the image buttons, drawn in code: four-state strips with simple line glyphs.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

namespace controls {

enum class Glyph {
  None, Play, Pause, Stop, StepBack, StepForward, Camera, Folder, Minimise, Close,
  Help, Info, Home, Mail, Effects, Convert, Plus, Minus, Film
};

enum class ButtonKind {
  Standard,  // white face with a light border
  Primary,   // filled with the accent colour
  Flat,      // no face until hovered (title band commands)
  FlatDanger // as Flat, turning red when hovered (close)
};

struct ButtonArt {
  QSize size;                   // one state, in pixels
  Glyph glyph = Glyph::None;
  QString text;                 // drawn after the glyph
  ButtonKind kind = ButtonKind::Standard;
  QColor background;            // what lies behind the button; baked in, the strip is opaque
  QColor ink;                   // glyph and text colour of the normal state; the kind's own when invalid
  int textPixels = 12;
  bool bold = false;
};

// The art most buttons take: size, glyph, text, kind and background; the rest as above.
ButtonArt Art(QSize size, Glyph glyph, const QString& text, ButtonKind kind, const QColor& background);

// An opaque strip of four states side by side (normal, hover, pressed, disabled), each
// art.size window pixels at `devicePixelRatio` device pixels each; drawn at twice the size
// and scaled down so lines stay crisp.
QImage MakeButtonStrip(const ButtonArt& art, qreal devicePixelRatio = 1.0);

// Draws `glyph` as a line drawing fitted into `box` with pen colour `colour`.
void DrawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour, double penWidth);

}  // namespace controls
