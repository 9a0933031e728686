// Mottlecast: turns a stretch of a video into an animated GIF or still pictures.
#include <QApplication>

#include <csignal>

#include "app/startup.h"
#include "app/window_placement.h"

int main(int argc, char* argv[]) {
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is reported like any
  // failed write, instead of the signal ending the program with a half-written file.
  std::signal(SIGXFSZ, SIG_IGN);
  // Docking the effect picker and centring a box over its caller need a window system that
  // lets the program place its windows: X11 (XWayland on a Wayland desktop) unless the user
  // chose a platform.
  const QByteArray platform = app::PreferredPlatform(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"));
  if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Mottlecast"));
  return app::RunProgram(application, app::VideoFileArgument(argc, argv));
}
