// The uninstaller the setup program puts beside the installed files: removes what Uninstall.txt
// in its own folder lists.
#include <QApplication>

#include "setup/uninstaller.h"
#include "setup/wizard_art.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  setup::art::ApplyLook(application);
  return setup::RunUninstaller(QCoreApplication::applicationDirPath());
}
