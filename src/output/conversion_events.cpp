/*
 * Maps each notice code to the program's fixed wording, which front ends place in their own
 * layout. TooLarge also gets a generic text here, and lines are split by "\r".
 */
#include "output/conversion_events.h"

namespace output {

std::string NoticeText(NoticeCode code) {
  switch (code) {
    case NoticeCode::NoFolder: return "Please select output folder!";
    case NoticeCode::FolderUnusable: return "Error! current path is disabled!";
    case NoticeCode::TooLarge: return "The pictures are too large.";
    case NoticeCode::OwnInput: return "The output would replace the video being converted; choose another folder.";
    case NoticeCode::Finished: return "Generation process finish!\rDo you want to open destination folder?";
    case NoticeCode::DoesNotFit: return "The GIF does not fit in the size asked for.";
    case NoticeCode::PicturesFailed: return "Some pictures could not be written.";
  }
  // Every enumerator returns inside the switch, so this is reached only for a value outside the
  // named codes, giving an empty text.
  return {};
}

}  // namespace output
