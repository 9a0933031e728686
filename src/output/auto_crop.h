// "Auto" crop: finds the black bars around a clip's picture over a few pictures of the
// stretch, the way FFmpeg's cropdetect filter does.
//
// Every pixel's luma is taken on the video scale a clip's luma plane holds (black 16, white
// 235): Y = 16 + (66 R + 129 G + 25 B + 128) / 256 (BT.601, integer division). A row or column
// is picture when its mean luma (the sum divided by its length, truncated) is above Limit, and
// bar otherwise. In each picture the first and last rows and columns that are picture bound
// it; the bounds of all pictures are joined (a bar must be dark in every picture). The joined
// box is then rounded as cropdetect rounds it: the left and top move in to an even pixel,
// and width and height shrink to a multiple of Round, the shrinking shared out evenly (in
// even steps) between the two sides.
#pragma once

#include <optional>
#include <vector>

#include "output/crop.h"
#include "output/frame_source.h"
#include "platform/picture.h"
#include "platform/timing.h"

namespace output {

struct AutoCropSettings {
  int Limit = 24;  // rows and columns of mean luma at or below it are bar; 0..255
  int Round = 2;   // width and height become multiples of it; even, 2..kMaxAutoCropRound
  friend bool operator==(const AutoCropSettings&, const AutoCropSettings&) = default;
};

inline constexpr int kMaxAutoCropRound = 256;
// How many pictures of the stretch Auto looks at.
inline constexpr int kAutoCropPictures = 5;

// True when Limit and Round lie in the ranges above.
bool AutoCropSettingsValid(const AutoCropSettings& settings);

// Joins the picture bounds of pictures one by one; holds no picture.
class BlackBarFinder {
 public:
  // settings must be valid (AutoCropSettingsValid); throws std::invalid_argument otherwise.
  explicit BlackBarFinder(const AutoCropSettings& settings = {});
  // Adds one picture of depth 24 or 32 (8 through its colour table); every picture must have
  // the first one's size, else std::invalid_argument.
  void Add(const platform::Picture& picture);
  // The rounded crop of everything added; nullopt while nothing was added, when every picture
  // was bar throughout, or when rounding leaves no pixel. The whole picture when there are no bars.
  std::optional<CropRect> Crop() const;

 private:
  AutoCropSettings settings_;
  int width_ = 0;
  int height_ = 0;
  // The joined bounds, inclusive; left_ > right_ while no picture had any.
  int left_ = 0;
  int top_ = 0;
  int right_ = -1;
  int bottom_ = -1;
};

// BlackBarFinder over a list of pictures.
std::optional<CropRect> DetectBlackBars(const std::vector<platform::Picture>& pictures,
                                        const AutoCropSettings& settings = {});

// Up to `count` pictures of [start, end] of source, 32 bits at the clip's size: the stretch
// is cut in `count` equal parts and the first picture at or after the middle of each is
// taken, each found by its own seek (so a long stretch is not decoded whole). A source
// without picture times gives the first picture after each seek. Fewer when the source ends
// early or fails to decode.
std::vector<platform::Picture> SampleStretch(FrameSource& source, platform::Microseconds start,
                                             platform::Microseconds end, int count = kAutoCropPictures);

}  // namespace output
