// The program's shared look: colours (the brand's and the controls' own), fonts and the
// style sheet of the standard fields.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "brand/colours.h"

class QApplication;

namespace controls::look {

inline const QColor& kWindowBody = brand::kWindowBody;
inline const QColor kGroupBox{239, 239, 239};
inline const QColor kGroupBorder{218, 218, 222};
inline const QColor kTitleBand{226, 228, 232};
inline const QColor kOutline{160, 163, 170};
inline const QColor& kAccent = brand::kAccent;
inline const QColor& kAccentDark = brand::kAccentDark;
inline const QColor kCaptionText{96, 99, 106};
inline const QColor& kInfoText = brand::kInfoText;
inline const QColor kGlyph{58, 62, 70};
inline const QColor kDanger{222, 60, 60};

// Pixel size of ordinary captions and of section captions.
inline constexpr int kCaptionPixels = 12;

// An opaque picture of width x height window pixels drawn at `ratio` device pixels each.
QImage Canvas(int width, int height, qreal ratio);

// The desktop's sans-serif at a size in pixels (window pictures are laid out in pixels).
QFont SansPixels(int pixels, bool bold = false);

// `a` mixed with `b`: amount 0 gives a, 1 gives b.
QColor Mix(const QColor& a, const QColor& b, double amount);

// The style sheet that gives spin fields, drop-down lists, check boxes, radio buttons,
// text fields and flat buttons the program's look.
QString ApplicationStyleSheet();

// Fusion style, the desktop's sans-serif at caption size, and the style sheet.
void ApplyApplicationLook(QApplication& app);

}  // namespace controls::look
