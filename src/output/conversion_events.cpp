#include "output/conversion_events.h"

namespace output {

std::string NoticeText(NoticeCode code) {
  switch (code) {
    case NoticeCode::NoFolder: return "Please select output folder!";
    case NoticeCode::FolderUnusable: return "Error! current path is disabled!";
    case NoticeCode::TooLarge: return "The pictures are too large.";
    case NoticeCode::OwnInput: return "The output would replace the video being converted; choose another folder.";
    case NoticeCode::Finished: return "Generation process finish!\rDo you want to open destination folder?";
  }
  return {};
}

std::string WindowText(const Notice& notice) {
  switch (notice.Code) {
    case NoticeCode::NoFolder:
    case NoticeCode::FolderUnusable: return std::string(10, ' ') + notice.Text;
    case NoticeCode::Finished: {
      // Each line is centred on its own: 17 spaces before the first, 9 before the second.
      const std::size_t cr = notice.Text.find('\r');
      if (cr == std::string::npos) return std::string(17, ' ') + notice.Text;
      return std::string(17, ' ') + notice.Text.substr(0, cr) + "\r" + std::string(9, ' ') + notice.Text.substr(cr + 1);
    }
    case NoticeCode::TooLarge:
    case NoticeCode::OwnInput: break;
  }
  return notice.Text;
}

}  // namespace output
