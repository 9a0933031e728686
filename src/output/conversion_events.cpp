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
  return {};
}

std::string WindowText(const Notice& notice) {
  switch (notice.Code) {
    case NoticeCode::NoFolder:
    case NoticeCode::FolderUnusable: return std::string(10, ' ') + notice.Text;
    case NoticeCode::Finished: {
      // Each line is centred on its own: 17 spaces before the first, 9 before each later one.
      std::string laid = std::string(17, ' ');
      for (const char ch : notice.Text) {
        laid += ch;
        if (ch == '\r') laid += std::string(9, ' ');
      }
      return laid;
    }
    case NoticeCode::TooLarge:
    case NoticeCode::OwnInput:
    case NoticeCode::DoesNotFit: break;
    case NoticeCode::PicturesFailed: break;
  }
  return notice.Text;
}

}  // namespace output
