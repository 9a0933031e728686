// The pictures of the main window, the splash and the about box, drawn in code.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace app::artwork {

// The large pictures take the screen's device pixel ratio, so they stay sharp on a scaled
// screen; sizes below are in window pixels.

// Where the background's panels lie in the main window; the window places its controls
// inside them.
inline constexpr int kMainWidth = 805;
inline constexpr int kMainHeight = 546;
inline constexpr int kTitleBandHeight = 40;
inline constexpr int kStatusBandTop = 506;
inline constexpr QRect kVideoGroup{10, 46, 495, 454};
inline constexpr QRect kPreviewFrame{22, 85, 480, 321};
inline constexpr QRect kClipInfoGroup{513, 46, 282, 116};
inline constexpr QRect kOutputGroup{513, 168, 282, 230};
inline constexpr QRect kEffectGroup{513, 404, 282, 46};

// The main window's whole surface: outline, title band with `productName`, panels, status band.
QImage MainBackground(const QString& productName, qreal devicePixelRatio = 1.0);
// The empty seek bar, 219 x 15. Its filled part starts at column kSeekBarStart; the whole clip
// spans kSeekBarSpan columns from there.
QImage SeekBarEmpty();
inline constexpr int kSeekBarStart = 6;
inline constexpr double kSeekBarSpan = 207.0;
// One filled column of the seek bar, 1 x 15.
QImage SeekBarFilled();
// A range handle, 11 x 18, pointing down at the bar.
QImage RangeHandle();
// The selection bar between the handles, 195 x 4.
QImage SelectionBar();
// The 20 x 20 icon shown while no effect is chosen.
QImage NoEffectIcon();
// The splash picture, 420 x 160.
QImage SplashPicture(const QString& productName, qreal devicePixelRatio = 1.0);
// The about box background, 431 x 267.
QImage AboutBackground(const QString& productName, qreal devicePixelRatio = 1.0);
// The program's icon, 64 x 64: brand::ProgramPicture, as the installed icon and setup show it.
QImage ProgramIcon();

}  // namespace app::artwork
