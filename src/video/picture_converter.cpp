#include "video/picture_converter.h"

#include <cstring>
#include <new>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace video {

namespace {

// Rows of the scratch buffer start on 64-byte boundaries, as libswscale's vector code likes.
constexpr int kRowAlignment = 64;
// Room after the last row for what the vector code writes past it (measured: at most 60
// bytes); a whole spare row on top keeps any wider block inside the buffer too.
constexpr std::size_t kTailBytes = 256;

int BytesPerPixel(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_BGRA: return 4;
    case AV_PIX_FMT_BGR24: return 3;
    case AV_PIX_FMT_BGR8: return 1;
    default: return 0;
  }
}

}  // namespace

PictureConverter::~PictureConverter() {
  sws_freeContext(context_);
  av_free(scratch_);
}

std::uint8_t* PictureConverter::Scratch(std::size_t bytes) {
  if (bytes <= scratchBytes_) return scratch_;
  av_free(scratch_);
  scratch_ = static_cast<std::uint8_t*>(av_malloc(bytes));
  scratchBytes_ = scratch_ ? bytes : 0;
  if (!scratch_) throw std::bad_alloc();
  return scratch_;
}

SwsContext* PictureConverter::Context(const AVFrame& frame, AVPixelFormat target) {
  if (context_ && frame.width == width_ && frame.height == height_ && frame.format == source_ && target == target_) {
    return context_;
  }
  sws_freeContext(context_);
  context_ = sws_alloc_context();
  if (!context_) return nullptr;
  av_opt_set_int(context_, "srcw", frame.width, 0);
  av_opt_set_int(context_, "srch", frame.height, 0);
  av_opt_set_int(context_, "src_format", frame.format, 0);
  av_opt_set_int(context_, "dstw", frame.width, 0);
  av_opt_set_int(context_, "dsth", frame.height, 0);
  av_opt_set_int(context_, "dst_format", target, 0);
  av_opt_set_int(context_, "sws_flags", SWS_BICUBIC, 0);
  if (sws_init_context(context_, nullptr, nullptr) < 0) {
    sws_freeContext(context_);
    context_ = nullptr;
    return nullptr;
  }
  width_ = frame.width;
  height_ = frame.height;
  source_ = frame.format;
  target_ = target;
  return context_;
}

bool PictureConverter::Convert(const AVFrame& frame, AVPixelFormat target, std::uint8_t* destination, int stride) {
  const int bytesPerPixel = BytesPerPixel(target);
  if (bytesPerPixel == 0 || frame.width <= 0 || frame.height <= 0) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * bytesPerPixel;
  const std::size_t height = static_cast<std::size_t>(frame.height);

  // Padding after each row is cleared, so equal pictures are equal bytes.
  const std::size_t padding = static_cast<std::size_t>(stride) - rowBytes;
  if (frame.format == target) {
    for (std::size_t y = 0; y < height; ++y) {
      std::memcpy(destination + y * stride, frame.data[0] + y * frame.linesize[0], rowBytes);
      std::memset(destination + y * stride + rowBytes, 0, padding);
    }
    return true;
  }

  SwsContext* context = Context(frame, target);
  if (!context) return false;
  // Rows of whole 16-pixel blocks and then some: with less room after a row, the vector code
  // for some formats leaves the row's last block unwritten instead.
  const std::size_t blockRowBytes = (static_cast<std::size_t>(frame.width) + 31) / 16 * 16 * bytesPerPixel;
  const std::size_t scratchStride = (blockRowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  std::uint8_t* scratch = Scratch(scratchStride * (height + 1) + kTailBytes);
  std::uint8_t* planes[4] = {scratch, nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(scratchStride), 0, 0, 0};
  sws_scale(context, frame.data, frame.linesize, 0, frame.height, planes, strides);
  for (std::size_t y = 0; y < height; ++y) {
    std::memcpy(destination + y * stride, scratch + y * scratchStride, rowBytes);
    std::memset(destination + y * stride + rowBytes, 0, padding);
  }
  return true;
}

}  // namespace video
