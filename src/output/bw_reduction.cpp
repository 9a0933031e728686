#include <stdexcept>

#include "gif/gif_image.h"
#include "output/still_writer.h"

namespace output {

platform::Picture ReduceToBlackWhite(const platform::Picture& picture, bool dithered) {
  // A document of its own, so nothing it is set to reaches later GIF documents.
  gif::TGIFImage document;
  document.SetColorReduction(gif::ReductionMode::ReduceBlackWhite);
  document.SetDitherMode(dithered ? gif::DitherKind::DitherStucki : gif::DitherKind::DitherNone);
  document.AssignPicture(picture);
  platform::Picture result;
  if (!document.CopyToPicture(result)) throw std::runtime_error("Cannot reduce the picture to black and white");
  return result;
}

}  // namespace output
