// The setup wizard's pictures, drawn in code: the tall picture of the welcome and finished pages
// and the small program picture of the page headings.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace setup::art {

inline const QColor kAccent{38, 132, 255};
inline const QColor kAccentDark{22, 98, 204};
inline const QColor kBody{241, 241, 241};
inline const QColor kLine{200, 202, 208};
inline const QColor kInfoText{34, 36, 40};

// The 164 x 312 picture at the left of the welcome and finished pages, drawn at `scale`.
QImage SidePicture(const QString& product, qreal scale);
// The program's picture at `size` pixels square (the heading picture is 32), drawn at `scale`.
QImage ProgramPicture(int size, qreal scale);

}  // namespace setup::art

class QApplication;

namespace setup::art {

// Fusion style and the desktop's sans-serif at 11 pixels, for the wizard and the uninstaller.
void ApplyLook(QApplication& app);

}  // namespace setup::art
