// The setup wizard's look: the program's colours, the tall picture of the welcome and
// finished pages, drawn in code, and the wizard's fonts.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace setup::art {

// The rule under the page headings (the other colours are brand's).
inline const QColor kLine{200, 202, 208};

// The 164 x 312 picture at the left of the welcome and finished pages, drawn at `scale`.
// The heading picture and the window icon are brand::ProgramPicture.
QImage SidePicture(const QString& product, qreal scale);

}  // namespace setup::art

class QApplication;

namespace setup::art {

// Fusion style and the desktop's sans-serif at 11 pixels, for the wizard and the uninstaller.
void ApplyLook(QApplication& app);

}  // namespace setup::art
