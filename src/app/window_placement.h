// Where the program puts its windows on the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace app {

// The top left corner that centres `window` on `screen`, by integer halves:
// left = screen width div 2 - window width div 2 (and likewise for the top), from the
// screen's own origin.
inline QPoint CentredOn(const QRect& screen, const QSize& window) {
  return {screen.left() + screen.width() / 2 - window.width() / 2,
          screen.top() + screen.height() / 2 - window.height() / 2};
}

}  // namespace app
