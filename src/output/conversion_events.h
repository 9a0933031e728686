// How a conversion talks to the front end that runs it, in the engine's own terms: which stage
// runs and how far it got, questions with typed answers, notices as a code with the program's
// text. Front ends own the layout and the wording around them.
#pragma once

#include <cstdint>
#include <string>

namespace output {

// The stages of a conversion, in the order they run.
enum class Stage {
  Extracting,  // stepping through the stretch for the frame list (and thumbnails, kept frames)
  Decoding,    // generation: the included frames made into pictures; progress counts pictures
  Palette,     // best-quality GIF: one palette over all frames, then the frames one by one
  Optimising,  // animated GIF: frame optimisation and the colour table (no progress inside)
  Writing,     // animated GIF: the file written; progress in percent
};

// The answers to "overwrite this file?".
enum class OverwriteAnswer { Yes, YesToAll, No, Cancel };

// What a notice is about.
enum class NoticeCode {
  NoFolder,        // "To Folder " with an empty folder text
  FolderUnusable,  // the folder did not exist and could not be made
  TooLarge,        // a picture the run needs cannot be held or stored (text says which)
  OwnInput,        // an output file is the video being converted: never replaced
  PicturesFailed,  // pictures could not be produced or written (text says how many and why)
  Finished,        // the run is over; the front end may offer to open the destination folder
  DoesNotFit,      // the animated GIF does not fit the size limit even at its lowest quality (text says by how much)
};

// A code and the program's own text for it; how it is laid out is the front end's.
struct Notice {
  NoticeCode Code = NoticeCode::Finished;
  std::string Text;
};

// The program's text of a notice with a fixed text (every code but TooLarge, whose text says
// which picture); lines are separated by "\r".
std::string NoticeText(NoticeCode code);

// Every method has a harmless default, so a front end overrides only what it shows. All calls
// come on the thread that runs the conversion.
class ConversionEvents {
 public:
  virtual ~ConversionEvents() = default;
  // A stage begins; total is what its progress counts up to (0 when it reports none).
  virtual void StageStarted(Stage stage, std::int64_t total) {}
  // How far the current stage got: done of total.
  virtual void Progress(Stage stage, std::int64_t done, std::int64_t total) {}
  // Lets pending window events run; a handler may ask the conversion to stop from here.
  virtual void LetEventsRun() {}
  // path exists and would be replaced. The default answers as a closed box does: No.
  virtual OverwriteAnswer AskOverwrite(const std::string& path) { return OverwriteAnswer::No; }
  // A file name was built for a picture (the main window remembers it as LastOutputPath).
  virtual void FileNamed(const std::string& path) {}
  // A file was written completely and is in place.
  virtual void FileWritten(const std::string& path) {}
  // A notice the user acknowledges (every code but Finished).
  virtual void Notify(const Notice& notice) {}
  // The run is over and wrote something (notice.Code is Finished, or PicturesFailed when some
  // pictures failed though files were written): the windows ask whether to open folder, the
  // destination of the last file, and open it themselves.
  virtual void Finished(const Notice& notice, const std::string& folder) {}
};

}  // namespace output
