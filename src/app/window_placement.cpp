#include "app/window_placement.h"

namespace app {

bool PlatformPlacesWindows(const QString& platformName) {
  // "wayland", "wayland-egl" and the like: the compositor decides where windows go.
  return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

QByteArray PreferredPlatform(const QByteArray& qtQpaPlatform, const QByteArray& display) {
  if (!qtQpaPlatform.isEmpty() || display.isEmpty()) return {};
  // Qt tries the plugins in this order; an X display that cannot be reached lets Wayland in.
  return QByteArrayLiteral("xcb;wayland");
}

}  // namespace app
