// setup: installs Mottlecast, carried inside this program, for the current user (or for all, as root).
#include <QApplication>

#include "setup/setup_form.h"
#include "setup/wizard_art.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  setup::art::ApplyLook(application);
  application.setApplicationDisplayName(setup::SetupTitle());
  setup::TForm1 form;
  form.show();
  return application.exec();
}
