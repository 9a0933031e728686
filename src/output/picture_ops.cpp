/*
 * Pixel operations for output frames on platform::Picture: conversion to 24 bits, clipped drawing,
 * filling and resampling through libswscale. Pixels are kept in blue, green, red byte order, with
 * a fourth byte at 32 bits. PrepareFrame chains the others for one decoded frame: the crop first,
 * by calling itself on the cropped picture, then depth change and resize in whichever order needs
 * no extra copy, then the effect and the text overlays on the 24-bit result.
 */
#include "output/picture_ops.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libswscale/swscale.h>
}

#include "effects/effect_filters.h"
#include "output/output_types.h"

namespace output {

platform::Picture ToDepth24(const platform::Picture& source) {
  platform::Picture result(source.width(), source.height(), 24);
  for (int y = 0; y < source.height(); ++y) {
    std::uint8_t* out = result.row(y);
    const std::uint8_t* in = source.row(y);
    // At 24 bits rows copy whole; at 32 bits the first three bytes of each pixel are kept; other
    // depths go through pixel() and are written back in b, g, r order.
    if (source.depth() == 24) {
      std::memcpy(out, in, static_cast<std::size_t>(source.width()) * 3);
      continue;
    }
    for (int x = 0; x < source.width(); ++x, out += 3) {
      if (source.depth() == 32) {
        std::memcpy(out, in + x * 4, 3);
      } else {
        const platform::Rgb c = source.pixel(x, y);
        out[0] = c.b;
        out[1] = c.g;
        out[2] = c.r;
      }
    }
  }
  return result;
}

void DrawPicture(platform::Picture& target, const platform::Picture& source, int x, int y) {
  if (target.depth() < 24 || source.depth() < 24) throw std::invalid_argument("DrawPicture needs 24- or 32-bit pictures");
  // Clipping example: x = -10, a source 50 wide and a target 100 wide give left 0 and right 40,
  // and copying starts at source column 10; a source entirely outside returns before touching
  // pixels.
  const int left = std::max(0, x);
  const int top = std::max(0, y);
  const int right = std::min(target.width(), x + source.width());
  const int bottom = std::min(target.height(), y + source.height());
  if (left >= right || top >= bottom) return;
  const int tb = target.bytesPerPixel();
  const int sb = source.bytesPerPixel();
  for (int ty = top; ty < bottom; ++ty) {
    std::uint8_t* out = target.row(ty) + static_cast<std::size_t>(left) * tb;
    const std::uint8_t* in = source.row(ty - y) + static_cast<std::size_t>(left - x) * sb;
    // Equal pixel widths allow one row copy; otherwise each pixel is copied, and a 32-bit target
    // gets a zero fourth byte.
    if (tb == sb) {
      std::memcpy(out, in, static_cast<std::size_t>(right - left) * tb);
      continue;
    }
    for (int tx = left; tx < right; ++tx, out += tb, in += sb) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      if (tb == 4) out[3] = 0;
    }
  }
}

void FillPicture(platform::Picture& target, platform::Rgb colour) {
  const int bpp = target.bytesPerPixel();
  for (int y = 0; y < target.height(); ++y) {
    std::uint8_t* out = target.row(y);
    for (int x = 0; x < target.width(); ++x, out += bpp) {
      // Bytes go in b, g, r order to match the stored layout; the fourth byte is zeroed as
      // DrawPicture does.
      out[0] = colour.b;
      out[1] = colour.g;
      out[2] = colour.r;
      if (bpp == 4) out[3] = 0;
    }
  }
}

platform::Picture ResizePicture(const platform::Picture& source, int width, int height, ResizeFilter filter) {
  // All checks come before any allocation; the pixel count is multiplied in 64 bits so large sides
  // cannot overflow int.
  if (source.empty() || width <= 0 || height <= 0)
    throw std::runtime_error("Cannot resize a " + std::to_string(source.width()) + " x " +
                             std::to_string(source.height()) + " picture to " + std::to_string(width) + " x " +
                             std::to_string(height));
  if (source.depth() != 24 && source.depth() != 32) throw std::invalid_argument("ResizePicture needs 24 or 32 bits");
  if (static_cast<std::int64_t>(width) * height > platform::Picture::kMaxPixels)
    throw std::length_error("The resized picture would be too large");

  int flags = SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
  double params[2] = {SWS_PARAM_DEFAULT, SWS_PARAM_DEFAULT};
  switch (filter) {
    case ResizeFilter::Smooth:
      // Bicubic with B = 1, C = 0 is the cubic B-spline.
      flags |= SWS_BICUBIC;
      params[0] = 1.0;
      params[1] = 0.0;
      break;
    case ResizeFilter::Sharpen:
      flags |= SWS_LANCZOS;
      params[0] = 3.0;
      break;
    case ResizeFilter::Sawtooth:
      flags |= SWS_POINT;
      break;
  }
  // 32-bit input is read as BGR0 so the fourth byte is ignored; output is always BGR24, matching
  // the 24-bit result.
  const AVPixelFormat format = source.depth() == 32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24;
  platform::Picture result(width, height, 24);
  // Frames of one run share their sizes: each thread keeps its last context, which libswscale
  // reuses while sizes, formats, flags and parameters stay the same (building one takes longer
  // than a small frame's scaling).
  thread_local std::unique_ptr<SwsContext, void (*)(SwsContext*)> context(nullptr, sws_freeContext);
  // release hands the old context to sws_getCachedContext, which returns the one to use; reset
  // takes ownership of that.
  context.reset(sws_getCachedContext(context.release(), source.width(), source.height(), format, width, height,
                                     AV_PIX_FMT_BGR24, flags, nullptr, nullptr, params));
  if (!context) throw std::runtime_error("Cannot initialize the resize context");
  const std::uint8_t* sourcePlanes[4] = {source.bits(), nullptr, nullptr, nullptr};
  const int sourceStrides[4] = {source.stride(), 0, 0, 0};
  std::uint8_t* targetPlanes[4] = {result.bits(), nullptr, nullptr, nullptr};
  const int targetStrides[4] = {result.stride(), 0, 0, 0};
  // The whole source goes in as one slice starting at row 0; the return value is the number of
  // output rows, so anything but height is a failure.
  const int rows = sws_scale(context.get(), sourcePlanes, sourceStrides, 0, source.height(), targetPlanes, targetStrides);
  if (rows != height) throw std::runtime_error("Resizing the picture failed");
  return result;
}

platform::Picture PrepareFrame(const platform::Picture& decoded, const FrameLook& look, platform::Microseconds time) {
  // The recursive call gets the look with the crop cleared, so cropping happens once.
  if (look.Crop.Width > 0) {
    // The crop is a picture of its own (32 bits stay 32, so the resampler reads them as they are).
    FrameLook rest = look;
    rest.Crop = CropRect{};
    return PrepareFrame(CropPicture(decoded, look.Crop), rest, time);
  }
  const bool resize = decoded.width() != look.Width || decoded.height() != look.Height;
  // The resampler reads 32-bit pictures as they are (the fourth byte is ignored) and writes
  // 24 bits, so a frame to resize needs no 24-bit copy of its own first.
  platform::Picture working = resize && decoded.depth() == 32
                                  ? ResizePicture(decoded, look.Width, look.Height, look.Filter)
                                  : ToDepth24(decoded);
  if (resize && decoded.depth() != 32) working = ResizePicture(working, look.Width, look.Height, look.Filter);
  // Effect and text act on the final-size 24-bit picture, so text is drawn at output resolution
  // and not resampled.
  effects::ApplyEffectInPlace(working, look.Effect);
  for (const std::shared_ptr<overlay::TextOverlay>& text : look.Text)
    if (text) text->Draw(working, time);
  return working;
}

}  // namespace output
