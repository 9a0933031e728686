/*
 * Builds and starts the program's windows. CreateWindows makes each window owned by a Windows
 * value and wires the main window and message box. RunProgram applies the look, shows the splash
 * modally, frees it, shows the main window, and queues any command-line video before entering the
 * event loop. VideoFileArgument turns the first argument into an absolute path.
 */
#include "app/startup.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>

#include "app/about_form.h"
#include "app/effect_picker.h"
#include "app/artwork.h"
#include "app/logo_flash.h"
#include "app/main_form.h"
#include "app/sure_form.h"
#include "app/window_placement.h"
#include "controls/look.h"

namespace app {

// Defaulted here, where every window type is complete, so the unique_ptr members can delete them.
Windows::Windows() = default;
Windows::~Windows() = default;
Windows::Windows(Windows&&) noexcept = default;
Windows& Windows::operator=(Windows&&) noexcept = default;

Windows CreateWindows() {
  Windows windows;
  windows.Form1 = std::make_unique<TForm1>();
  windows.about_form = std::make_unique<Tabout_form>(windows.Form1.get());
  windows.logo_flash = std::make_unique<Tlogo_flash>();
  windows.sure_Form = std::make_unique<Tsure_Form>(windows.Form1.get());
  // Lets SureForm() find the box; its destructor clears this registration.
  SetSureForm(windows.sure_Form.get());
  windows.Form3 = std::make_unique<TForm3>(windows.Form1.get());
  windows.Form1->about_form = windows.about_form.get();
  return windows;
}

QByteArray VideoFileArgument(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr || argv[1][0] == '\0') return {};
  // Kept as the bytes the file system gave: a name need not be UTF-8 to be opened.
  std::error_code error;
  // The error_code overload does not throw; on failure the argument is kept exactly as given.
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(argv[1]), error);
  return QByteArray::fromStdString(error ? std::string(argv[1]) : absolute.lexically_normal().string());
}

int RunProgram(QApplication& application, const QByteArray& videoFile) {
  application.setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
  application.setWindowIcon(QIcon(QPixmap::fromImage(artwork::ProgramIcon())));
  controls::look::ApplyApplicationLook(application);

  Windows windows = CreateWindows();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    windows.logo_flash->move(CentredOn(screen->geometry(), windows.logo_flash->size()));
  }
  windows.logo_flash->SkipHold = !videoFile.isEmpty();
  windows.logo_flash->exec();
  // The splash is freed as soon as its modal loop returns.
  windows.logo_flash.reset();

  windows.Form1->show();
  if (!videoFile.isEmpty()) {
    TForm1* form = windows.Form1.get();
    // A zero delay runs the load once the event loop starts, after the main window has shown.
    QTimer::singleShot(0, form, [form, videoFile] { form->OpenVideoPath(videoFile); });
  }
  return application.exec();
}

}  // namespace app
