// The pictures of the effect picker and the effect icons, drawn in code.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace app::artwork {

// Size of the effect picker window and of its effect buttons.
inline constexpr int kPickerWidth = 214;
inline constexpr int kPickerHeight = 544;
inline constexpr int kEffectIconSide = 32;

// A small colourful scene (sky, sun, hill, a red flower), side x side, 24-bit colours in an
// RGB32 picture: what every effect icon starts from.
QImage EffectSample(int side);

// One icon per effect, in tag order: the effect itself applied to the sample scene, 32 x 32.
// "Noise" draws its grain anew at each call.
QList<QImage> EffectIcons();

// The picker's background, 214 x 544: title band with "Effects", body and outline.
QImage PickerBackground(qreal devicePixelRatio = 1.0);

// The four-state strip of one effect button, 192 x 40 per state: its icon and its name.
QImage EffectButtonStrip(const QImage& icon, const QString& name, qreal devicePixelRatio = 1.0);

}  // namespace app::artwork
