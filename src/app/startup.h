// Program start: the windows, created once in a fixed order, and the splash before the main window.
#pragma once

#include <memory>

#include <QStringList>

class QApplication;

namespace app {

class TForm1;
class TForm3;
class Tabout_form;
class Tlogo_flash;
class Tsure_Form;

// Every window of the program. The splash is released once it has closed. Windows made
// children of the main window are declared after it, so they are destroyed before it.
struct Windows {
  std::unique_ptr<TForm1> Form1;
  std::unique_ptr<Tabout_form> about_form;
  std::unique_ptr<Tlogo_flash> logo_flash;
  std::unique_ptr<Tsure_Form> sure_Form;  // the message box, registered for Dialogs().ShowSure
  std::unique_ptr<TForm3> Form3;  // the effect picker, a tool window of the main window

  Windows();
  ~Windows();
  Windows(Windows&&) noexcept;
  Windows& operator=(Windows&&) noexcept;
};

// Creates the windows hidden, in order: the main window first (it becomes the program's
// main window), then the about box, then the splash, then the message box, then the effect
// picker; and wires the main window to them.
Windows CreateWindows();

// Sets the application's title and look, creates the windows, shows the splash centred
// and modally until its fade ends, then shows the main window and runs the event loop.
// A non-empty `videoFile` is loaded once the main window shows, as if chosen with "Load Video".
int RunProgram(QApplication& application, const QByteArray& videoFile);

// The video file named on the command line (the first argument after the program, as a
// desktop's "Open with" passes it), made absolute, as the file system's bytes; empty when there
// is none.
QByteArray VideoFileArgument(int argc, const char* const* argv);

}  // namespace app
