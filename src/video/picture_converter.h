// Turns one decoded FFmpeg picture into packed blue-green-red rows of the same size.
#pragma once

#include <cstdint>
#include <memory>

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

// Where the first colour-difference sample of a subsampled picture sits, in luma pixels from
// the first luma sample (libswscale's chroma position over 256).
struct ChromaSiting {
  int x256 = 0;
  int y256 = 0;
  friend bool operator==(const ChromaSiting&, const ChromaSiting&) = default;
};

// The siting a decoded picture uses: its tagged chroma location; untagged, the MPEG-2, H.264
// and HEVC convention (horizontally on the left sample, vertically between two rows) for
// limited-range formats and the JPEG one (centred both ways) for the full-range yuvj formats.
// Positions follow the subsampling: a 4:2:2 picture's colour sits on every row.
ChromaSiting SitingOf(const AVFrame& frame);

// Converts decoded pictures to AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR24 or AV_PIX_FMT_BGR8 with the
// picture's own colour coding and chroma siting, keeping what it prepared for as long as the
// pictures keep their shape and coding. Colour differences are interpolated to every pixel
// (Lanczos, 3 lobes) and each channel is rounded to nearest once, at the end; planar YUV
// pictures take the program's own conversion, every other format libswscale's accurate one.
class PictureConverter {
 public:
  PictureConverter();
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  // Writes frame.height rows of frame.width pixels in target format, one row every stride
  // bytes (at least width x bytes per pixel) from destination, clears the rest of each row and
  // never touches a byte past the last row. False (destination untouched) when the frame's
  // format cannot be converted.
  bool Convert(const AVFrame& frame, AVPixelFormat target, std::uint8_t* destination, int stride);

 private:
  class PlanarYuv;

  SwsContext* Context(const AVFrame& frame, AVPixelFormat target);
  std::uint8_t* Scratch(std::size_t bytes);

  std::unique_ptr<PlanarYuv> planar_;

  SwsContext* context_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int source_ = AV_PIX_FMT_NONE;
  int target_ = AV_PIX_FMT_NONE;
  ColourCoding coding_;
  ChromaSiting siting_;

  // libswscale's vector code writes whole blocks of pixels, up to 60 bytes past the end of a
  // row, so it converts into this padded buffer and the rows are copied out exactly.
  std::uint8_t* scratch_ = nullptr;
  std::size_t scratchBytes_ = 0;
};

}  // namespace video
