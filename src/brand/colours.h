// Mottlecast's own colours, shared by the main program's windows and the setup wizard.
#pragma once

#include <QColor>

namespace brand {

inline const QColor kAccent{38, 132, 255};
inline const QColor kAccentDark{22, 98, 204};
// Window surfaces and the ordinary text on them.
inline const QColor kWindowBody{241, 241, 241};
inline const QColor kInfoText{34, 36, 40};

}  // namespace brand
