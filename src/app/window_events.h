// How a conversion talks to the windows: its stages move a gauge, its questions and notices are
// the message box (laid out as the box shows them), the finish offers the destination folder.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "output/conversion_events.h"

class QProgressBar;
class QWidget;

namespace app {

// The notice as the message box shows it: the program's text with the leading spaces that
// centre it in the box ("          Please select output folder!"); carriage returns break lines.
QString WindowText(const output::Notice& notice);

class WindowEvents : public output::ConversionEvents {
 public:
  // Questions and notices show over `window`, which is also the window disabled while an
  // animated GIF is finished; progress moves `gauge` (none when null). Neither is owned.
  WindowEvents(QWidget* window, QProgressBar* gauge);

  // Called with the name of every file the run names (the main window keeps the last).
  std::function<void(const std::string&)> OnFileNamed;

  // A stage sets the gauge's range from 0 to what it counts (the palette's frames from 0 to
  // total - 1); an empty range shows as 0..1, as Qt would animate 0..0 as busy.
  void StageStarted(output::Stage stage, std::int64_t total) override;
  // The gauge's value, held inside its range.
  void Progress(output::Stage stage, std::int64_t done, std::int64_t total) override;
  void LetEventsRun() override;
  // The message box in its overwrite layout with the file's name (its whole path as the hint
  // when the question had to cut it): OK, Yes to all, No (also the close button) or Cancel.
  output::OverwriteAnswer AskOverwrite(const std::string& path) override;
  void FileNamed(const std::string& path) override;
  // The message box with OK alone.
  void Notify(const output::Notice& notice) override;
  // The message box with OK and Cancel; OK opens `folder` with the desktop's file manager, or
  // says where the files are when it cannot.
  void Finished(const output::Notice& notice, const std::string& folder) override;

 private:
  QWidget* window_;
  QProgressBar* gauge_;
};

}  // namespace app
