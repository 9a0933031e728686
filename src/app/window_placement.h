// Where the program puts its windows on the screen.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace app {

// The top left corner that centres `window` on `screen`, by integer halves:
// left = screen width div 2 - window width div 2 (and likewise for the top), from the
// screen's own origin.
inline QPoint CentredOn(const QRect& screen, const QSize& window) {
  return {screen.left() + screen.width() / 2 - window.width() / 2,
          screen.top() + screen.height() / 2 - window.height() / 2};
}

// ---- The effect picker against the main window's right edge ----

// How far the docked picker's left edge lies inside the main window's right edge. The end of
// the slide-out and the docking use the same distance, so the first move does not shift it.
inline constexpr int kPickerDockOverlap = 1;

// Where the docked picker stands for a main window at `mainTopLeft`, `mainWidth` wide.
inline QPoint DockedPickerPos(const QPoint& mainTopLeft, int mainWidth) {
  return {mainTopLeft.x() + mainWidth - kPickerDockOverlap, mainTopLeft.y()};
}

// Where the main window goes when the docked picker stands at `pickerTopLeft`.
inline QPoint MainPosForPicker(const QPoint& pickerTopLeft, int mainWidth) {
  return {pickerTopLeft.x() - mainWidth + kPickerDockOverlap, pickerTopLeft.y()};
}

// Whether the platform plugin lets a program put its windows where it wants: Wayland's does
// not (the compositor places every window), X11's and the offscreen one do.
bool PlatformPlacesWindows(const QString& platformName);

// The platform plugin the program asks Qt for, given the environment's QT_QPA_PLATFORM and
// DISPLAY: X11 ("xcb", through XWayland on a Wayland desktop, falling back to Wayland) when
// the user chose none and an X display is there; empty to leave Qt's own choice.
QByteArray PreferredPlatform(const QByteArray& qtQpaPlatform, const QByteArray& display);

}  // namespace app
