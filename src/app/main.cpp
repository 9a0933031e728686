// Mottlecast: turns a stretch of a video into an animated GIF or still pictures.
#include <QApplication>

#include <csignal>

#include "app/startup.h"

int main(int argc, char* argv[]) {
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is reported like any
  // failed write, instead of the signal ending the program with a half-written file.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Mottlecast"));
  return app::RunProgram(application, app::VideoFileArgument(QApplication::arguments()));
}
