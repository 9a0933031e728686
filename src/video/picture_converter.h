// Turns one decoded FFmpeg picture into packed blue-green-red rows of the same size.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace video {

// How the luma and colour-difference values of a picture turn into red, green and blue.
struct ColourCoding {
  int matrix = 0;          // libswscale's SWS_CS_* number: SWS_CS_ITU601, SWS_CS_ITU709, ...
  bool fullRange = false;  // 0..255 luma instead of 16..235
  friend bool operator==(const ColourCoding&, const ColourCoding&) = default;
};

// The coding a decoded picture uses: its tagged matrix and range; an untagged matrix is taken
// as BT.709 for pictures taller than 576 lines and BT.601 otherwise, as video players do.
ColourCoding CodingOf(const AVFrame& frame);

// Converts decoded pictures to AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR24 or AV_PIX_FMT_BGR8 through
// libswscale with the picture's own colour coding, keeping one conversion context for as long
// as the pictures keep their shape and coding.
class PictureConverter {
 public:
  PictureConverter() = default;
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  // Writes frame.height rows of frame.width pixels in target format, one row every stride
  // bytes (at least width x bytes per pixel) from destination, clears the rest of each row and
  // never touches a byte past the last row. False (destination untouched) when libswscale
  // cannot convert from the frame's format.
  bool Convert(const AVFrame& frame, AVPixelFormat target, std::uint8_t* destination, int stride);

 private:
  SwsContext* Context(const AVFrame& frame, AVPixelFormat target);
  std::uint8_t* Scratch(std::size_t bytes);

  SwsContext* context_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int source_ = AV_PIX_FMT_NONE;
  int target_ = AV_PIX_FMT_NONE;
  ColourCoding coding_;

  // libswscale's vector code writes whole blocks of pixels, up to 60 bytes past the end of a
  // row, so it converts into this padded buffer and the rows are copied out exactly.
  std::uint8_t* scratch_ = nullptr;
  std::size_t scratchBytes_ = 0;
};

}  // namespace video
