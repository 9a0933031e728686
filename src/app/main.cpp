// Mottlecast: turns a stretch of a video into an animated GIF or still pictures.
#include <QApplication>

#include "app/startup.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Mottlecast"));
  return app::RunProgram(application, app::VideoFileArgument(QApplication::arguments()));
}
