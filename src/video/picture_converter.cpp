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

bool IsYuv(const AVFrame& frame) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  return descriptor && descriptor->nb_components >= 3 &&
         (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) == 0;
}

}  // namespace

ColourCoding CodingOf(const AVFrame& frame) {
  ColourCoding coding;
  switch (frame.colorspace) {
    case AVCOL_SPC_BT709: coding.matrix = SWS_CS_ITU709; break;
    case AVCOL_SPC_FCC: coding.matrix = SWS_CS_FCC; break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: coding.matrix = SWS_CS_ITU601; break;
    case AVCOL_SPC_SMPTE240M: coding.matrix = SWS_CS_SMPTE240M; break;
    // libswscale has no constant-luminance form; the non-constant matrix is the nearest.
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: coding.matrix = SWS_CS_BT2020; break;
    default: coding.matrix = frame.height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601; break;
  }
  // The yuvj formats are full range whatever the tag says.
  const AVPixelFormat format = static_cast<AVPixelFormat>(frame.format);
  coding.fullRange = frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                     format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
                     format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
  return coding;
}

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
  const ColourCoding coding = CodingOf(frame);
  if (context_ && frame.width == width_ && frame.height == height_ && frame.format == source_ && target == target_ &&
      coding == coding_) {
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
  // Luma and colour differences to RGB by the picture's matrix and range; RGB out is full
  // range. RGB, grey and palette pictures have no matrix and keep libswscale's own handling.
  if (IsYuv(frame)) sws_setColorspaceDetails(context_, sws_getCoefficients(coding.matrix), coding.fullRange ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  width_ = frame.width;
  height_ = frame.height;
  source_ = frame.format;
  target_ = target;
  coding_ = coding;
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
