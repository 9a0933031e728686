// Converting decoded pictures to packed rows: every byte the converter writes lies inside the
// rows it was given, whatever the width, height and pixel formats; the colour survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/picture.h"
#include "video/picture_converter.h"

namespace {

using platform::Rgb;
using video::PictureConverter;

struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

FramePtr NewFrame(int width, int height, AVPixelFormat format) {
  FramePtr frame(av_frame_alloc());
  frame->width = width;
  frame->height = height;
  frame->format = format;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  return frame;
}

// A picture of one colour in the given format, made from packed RGB by libswscale itself
// (into FFmpeg's own padded buffers), or by hand for a palette format. libswscale's own
// colour conversion is unreliable at tiny sizes, so a larger picture is made and cropped to
// its top left corner (same planes, smaller size).
FramePtr FlatFrame(int width, int height, AVPixelFormat format, Rgb colour) {
  const int madeWidth = std::max(width, 64);
  const int madeHeight = std::max(height, 16);
  FramePtr frame = NewFrame(madeWidth, madeHeight, format);
  if (!frame) return nullptr;
  if (format == AV_PIX_FMT_PAL8) {
    for (int y = 0; y < madeHeight; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 7, madeWidth);
    auto* palette = reinterpret_cast<std::uint32_t*>(frame->data[1]);
    for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i * 0x010101u);  // greys
    palette[7] = 0xFF000000u | (colour.r << 16) | (colour.g << 8) | colour.b;
  } else {
    FramePtr rgb = NewFrame(madeWidth, madeHeight, AV_PIX_FMT_RGB24);
    for (int y = 0; y < madeHeight; ++y) {
      for (int x = 0; x < madeWidth; ++x) {
        std::uint8_t* p = rgb->data[0] + y * rgb->linesize[0] + 3 * x;
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
      }
    }
    SwsContext* context = sws_getContext(madeWidth, madeHeight, AV_PIX_FMT_RGB24, madeWidth, madeHeight, format,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    if (!context) return nullptr;
    sws_scale(context, rgb->data, rgb->linesize, 0, madeHeight, frame->data, frame->linesize);
    sws_freeContext(context);
    // libswscale made it with its default matrix, BT.601; say so, as a decoder would.
    frame->colorspace = AVCOL_SPC_SMPTE170M;
  }
  frame->width = width;
  frame->height = height;
  return frame;
}

int BytesPerPixel(AVPixelFormat target) {
  return target == AV_PIX_FMT_BGRA ? 4 : target == AV_PIX_FMT_BGR24 ? 3 : 1;
}

// Colour of one converted pixel; 8-bit pixels are 3-3-2 indexes (red in the low bits).
Rgb PixelAt(const std::uint8_t* p, AVPixelFormat target) {
  if (target == AV_PIX_FMT_BGR8) {
    return Rgb{static_cast<std::uint8_t>((*p & 7) * 255 / 7), static_cast<std::uint8_t>(((*p >> 3) & 7) * 255 / 7),
               static_cast<std::uint8_t>(((*p >> 6) & 3) * 255 / 3)};
  }
  return Rgb{p[2], p[1], p[0]};
}

constexpr std::uint8_t kGuard = 0xA5;
constexpr std::uint8_t kUnwritten = 0x5A;
constexpr std::size_t kGuardBytes = 4096;

// Converts a flat picture into rows laid out as platform::Picture lays them out, with guard
// bytes on both sides. Returns "" when all is well, else what went wrong.
std::string ConvertWithGuards(PictureConverter& converter, int width, int height, AVPixelFormat source,
                              AVPixelFormat target) {
  const bool grey = source == AV_PIX_FMT_GRAY8 || source == AV_PIX_FMT_GRAY16LE;
  const Rgb colour = grey ? Rgb{150, 150, 150} : Rgb{190, 70, 110};
  const FramePtr frame = FlatFrame(width, height, source, colour);
  if (!frame) return "no source picture";
  const int stride = platform::Picture::strideFor(width, BytesPerPixel(target) * 8);
  const std::size_t rows = static_cast<std::size_t>(stride) * height;
  std::vector<std::uint8_t> buffer(kGuardBytes + rows + kGuardBytes, kGuard);
  std::fill(buffer.begin() + kGuardBytes, buffer.begin() + kGuardBytes + rows, kUnwritten);
  std::uint8_t* destination = buffer.data() + kGuardBytes;
  if (!converter.Convert(*frame, target, destination, stride)) return "conversion refused";

  for (std::size_t i = 0; i < kGuardBytes; ++i) {
    if (buffer[i] != kGuard) return "wrote " + std::to_string(kGuardBytes - i) + " bytes before the first row";
  }
  for (std::size_t i = kGuardBytes; i > 0; --i) {
    if (buffer[kGuardBytes + rows + i - 1] != kGuard) return "wrote " + std::to_string(i) + " bytes past the last row";
  }
  // Within one 3-3-2 step for 8 bits; within rounding of the format round trip otherwise.
  const int tolerance = target == AV_PIX_FMT_BGR8 ? 86 : 4;
  const int rowBytes = width * BytesPerPixel(target);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = destination + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const Rgb got = PixelAt(row + x * BytesPerPixel(target), target);
      if (std::abs(got.r - colour.r) > tolerance || std::abs(got.g - colour.g) > tolerance ||
          std::abs(got.b - colour.b) > tolerance) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is (" + std::to_string(got.r) + "," +
               std::to_string(got.g) + "," + std::to_string(got.b) + ")";
      }
    }
    for (int i = rowBytes; i < stride; ++i) {
      if (row[i] != 0) return "row " + std::to_string(y) + " padding not cleared";
    }
  }
  return "";
}

const AVPixelFormat kSources[] = {
    AV_PIX_FMT_YUV420P,     AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,     AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV410P,
    AV_PIX_FMT_YUV411P,     AV_PIX_FMT_NV12,     AV_PIX_FMT_NV21,        AV_PIX_FMT_YUYV422, AV_PIX_FMT_UYVY422,
    AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_P010LE,   AV_PIX_FMT_YUV444P10LE, AV_PIX_FMT_YUVA420P, AV_PIX_FMT_GRAY8,
    AV_PIX_FMT_GRAY16LE,    AV_PIX_FMT_RGB24,    AV_PIX_FMT_BGR24,       AV_PIX_FMT_RGBA,    AV_PIX_FMT_BGRA,
    AV_PIX_FMT_BGR0,        AV_PIX_FMT_GBRP,     AV_PIX_FMT_PAL8,
};
const AVPixelFormat kTargets[] = {AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGR8};

// Sizes met in real files where libswscale's vector code used to run past the rows.
const std::pair<int, int> kReportedSizes[] = {{426, 240}, {250, 140}, {568, 320}, {636, 360}, {1000, 562},
                                              {202, 360}, {2, 2},     {4, 4},     {5, 5},     {6, 6},
                                              {7, 7},     {8, 8},     {9, 9},     {10, 10},   {1920, 1080}};

void CheckSizes(const std::vector<std::pair<int, int>>& sizes) {
  for (const AVPixelFormat source : kSources) {
    for (const AVPixelFormat target : kTargets) {
      PictureConverter converter;
      for (const auto& [width, height] : sizes) {
        const std::string problem = ConvertWithGuards(converter, width, height, source, target);
        if (!problem.empty()) {
          ADD_FAILURE() << av_get_pix_fmt_name(source) << " -> " << av_get_pix_fmt_name(target) << " at " << width
                        << " x " << height << ": " << problem;
          break;  // one report per pair of formats is enough to see the pattern
        }
      }
    }
  }
}

TEST(PictureConverter, StaysInsideTheRowsForEveryWidthUpTo64) {
  std::vector<std::pair<int, int>> sizes;
  for (int width = 1; width <= 64; ++width) {
    for (const int height : {1, 2, 3, 5, 8}) sizes.emplace_back(width, height);
  }
  CheckSizes(sizes);
}

TEST(PictureConverter, StaysInsideTheRowsAtSizesSeenInRealFiles) {
  CheckSizes(std::vector<std::pair<int, int>>(std::begin(kReportedSizes), std::end(kReportedSizes)));
}

// One converter serves pictures whose shape changes between calls (a stream that changes
// size midway), each time within its rows.
TEST(PictureConverter, FollowsChangesOfShape) {
  PictureConverter converter;
  const struct {
    int width, height;
    AVPixelFormat source, target;
  } steps[] = {
      {426, 240, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA}, {426, 240, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA},
      {9, 9, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA},     {1000, 562, AV_PIX_FMT_NV12, AV_PIX_FMT_BGR24},
      {2, 2, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24},    {64, 48, AV_PIX_FMT_BGRA, AV_PIX_FMT_BGRA},
      {426, 240, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR8},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(ConvertWithGuards(converter, step.width, step.height, step.source, step.target), "")
        << step.width << " x " << step.height;
  }
}

TEST(PictureConverter, RefusesWhatItCannotMake) {
  PictureConverter converter;
  const FramePtr frame = FlatFrame(8, 8, AV_PIX_FMT_YUV420P, Rgb{1, 2, 3});
  std::vector<std::uint8_t> rows(8 * 8 * 4, kUnwritten);
  EXPECT_FALSE(converter.Convert(*frame, AV_PIX_FMT_RGB565LE, rows.data(), 32));
  EXPECT_EQ(rows, std::vector<std::uint8_t>(8 * 8 * 4, kUnwritten));
}

}  // namespace
