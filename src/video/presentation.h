// How a video stream's pictures are meant to be shown, as against how they are stored: turned
// and mirrored by the stream's display matrix, with square pixels, in SDR, one whole picture
// per frame.
#pragma once

#include <cstdint>

#include "platform/picture.h"

namespace video {

// The transfer a stream's pictures are coded with, as far as showing them is concerned.
enum class DynamicRange { Standard, Pq, Hlg };

// A clockwise turn by a whole number of quarter turns, then left and right swapped when mirrored.
struct Orientation {
  int rotation = 0;  // 0, 90, 180 or 270 degrees clockwise
  bool mirrored = false;
  friend bool operator==(const Orientation&, const Orientation&) = default;
};

// What FFmpeg's 3 x 3 display matrix (16.16 fixed point, mapping stored to shown points)
// asks for, to the nearest quarter turn; upright for a missing or degenerate matrix.
Orientation OrientationOf(const std::int32_t* matrix);

struct Presentation {
  Orientation orientation;
  // Width over height of one stored pixel, reduced; 1:1 when untagged.
  int aspectNum = 1;
  int aspectDen = 1;
  DynamicRange range = DynamicRange::Standard;
  bool interlaced = false;  // the stream says its pictures are coded as two fields
  // True when the pictures are shown exactly as stored.
  bool AsStored() const {
    return orientation == Orientation{} && aspectNum == aspectDen && range == DynamicRange::Standard && !interlaced;
  }
};

// Width of a stored picture once its pixels are square: width x sample aspect rounded to the
// nearest whole pixel (halves to even), at least 1. The height is kept, so a 720 x 480 picture
// with 32:27 pixels is shown 853 x 480, as ffmpeg's scale=iw*sar:ih shows it (which truncates
// where this rounds).
int SquarePixelWidth(const Presentation& presentation, int width);

// The size a stored picture of width x height is shown at: square pixels, then the turn.
struct ShownSize {
  int width = 0;
  int height = 0;
};
ShownSize ShownSizeOf(const Presentation& presentation, int width, int height);

// Copies source into target turned clockwise by orientation.rotation and then mirrored when
// orientation.mirrored: target takes the turned size, source's depth and colour table, and
// every pixel exactly (row padding cleared). Turning finished RGB pixels keeps the colours of
// subsampled pictures where they were; the colour samples of the stored picture are not moved.
void TurnPicture(const platform::Picture& source, const Orientation& orientation, platform::Picture& target);

}  // namespace video
