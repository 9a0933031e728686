/*
 * Decodes animated WebP and AVIF from bytes in memory, and APNG from a file path through the
 * FFmpeg demuxer, into a DecodedAnimation of 24-bit pictures with per-frame delays in
 * milliseconds, canvas size and, where found, loop count. Each decoder converts every frame to
 * packed pixels and passes them through FromRgb. It sets ok only when the number of frames matches
 * what the file declares, or for APNG the number of packets read. Setup and decoding errors come
 * back through Failed or error with a short reason, and no exception is thrown for them.
 */
#include "animation_reader.h"

#include <cmath>
#include <cstring>

#include <avif/avif.h>
#include <webp/demux.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace testsupport {
namespace {

// A 24-bit picture from rows of 3- or 4-byte pixels in red, green, blue order.
platform::Picture FromRgb(const std::uint8_t* pixels, int width, int height, int stride, int channels) {
  // The channel order is reversed on the way out: out[0] takes in[2], so an input pixel (255, 0,
  // 0) is stored as (0, 0, 255), and the fourth byte of 4-byte input is dropped.
  platform::Picture picture(width, height, 24);
  for (int y = 0; y < height; ++y) {
    // The cast makes y times stride be computed in pointer width rather than int.
    const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* out = picture.row(y);
    for (int x = 0; x < width; ++x, in += channels, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
  }
  return picture;
}

// Only error is set; ok and the other fields keep their defaults.
DecodedAnimation Failed(std::string why) {
  DecodedAnimation result;
  result.error = std::move(why);
  return result;
}

std::string AvError(int code) {
  // Zeroed so the text is terminated even if nothing is written.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Owns both contexts and frees them in its destructor, so the early returns in DecodeApng need no
// cleanup of their own.
struct ApngInput {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  ~ApngInput() {
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// Opens path with the apng demuxer, which then plays it once.
std::string OpenApng(const std::string& path, ApngInput& input) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "max_fps", "0", 0);  // keep the file's own short delays
  const int opened = avformat_open_input(&input.format, path.c_str(), av_find_input_format("apng"), &options);
  // Freed whether or not the open succeeded.
  av_dict_free(&options);
  // An empty string means success; any other text is the reason for failure.
  if (opened < 0) return "cannot open: " + AvError(opened);
  if (avformat_find_stream_info(input.format, nullptr) < 0) return "no stream information";
  return "";
}

}  // namespace

DecodedAnimation DecodeWebP(const std::vector<std::uint8_t>& bytes) {
  // Points into bytes without copying, so bytes must outlive the decoder.
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return Failed("libwebp version mismatch");
  // Four bytes per pixel, which is why FromRgb gets a stride of width times 4 and 4 channels.
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return Failed("WebPAnimDecoderNew refused the file");
  WebPAnimInfo info;
  DecodedAnimation result;
  if (!WebPAnimDecoderGetInfo(decoder, &info)) {
    WebPAnimDecoderDelete(decoder);
    return Failed("no animation information");
  }
  result.width = static_cast<int>(info.canvas_width);
  result.height = static_cast<int>(info.canvas_height);
  result.loopCount = static_cast<int>(info.loop_count);
  int previous = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;  // when the frame ends
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
      WebPAnimDecoderDelete(decoder);
      return Failed("frame " + std::to_string(result.frames.size() + 1) + " does not decode");
    }
    result.frames.push_back(FromRgb(pixels, result.width, result.height, result.width * 4, 4));
    // The timestamp is when a frame ends, so the delay is the gap from the previous end, e.g. ends
    // at 100 and 250 give delays of 100 and 150.
    result.delaysMs.push_back(timestamp - previous);
    previous = timestamp;
  }
  WebPAnimDecoderDelete(decoder);
  result.ok = result.frames.size() == info.frame_count;
  if (!result.ok) result.error = "frame count differs from the header's";
  return result;
}

DecodedAnimation DecodeApng(const std::string& path) {
  ApngInput input;
  if (std::string why = OpenApng(path, input); !why.empty()) return Failed(why);
  // Only the first stream is decoded.
  AVStream* stream = input.format->streams[0];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  input.codec = avcodec_alloc_context3(codec);
  if (codec == nullptr || input.codec == nullptr) return Failed("no apng decoder");
  avcodec_parameters_to_context(input.codec, stream->codecpar);
  // A single thread.
  input.codec->thread_count = 1;
  if (avcodec_open2(input.codec, codec, nullptr) < 0) return Failed("cannot open the apng decoder");

  DecodedAnimation result;
  result.width = stream->codecpar->width;
  result.height = stream->codecpar->height;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Drains every frame the decoder has ready. EAGAIN and end of stream mean nothing more for now,
  // not an error. Each frame is converted at its own size to packed RGB24 and then through
  // FromRgb.
  const auto take = [&]() -> std::string {
    for (;;) {
      const int got = avcodec_receive_frame(input.codec, frame);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return "";
      if (got < 0) return "decoding failed: " + AvError(got);
      SwsContext* convert = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                           frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
      std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
      std::uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
      int strides[4] = {frame->width * 3, 0, 0, 0};
      sws_scale(convert, frame->data, frame->linesize, 0, frame->height, planes, strides);
      sws_freeContext(convert);
      result.frames.push_back(FromRgb(rgb.data(), frame->width, frame->height, frame->width * 3, 3));
      av_frame_unref(frame);
    }
  };
  std::string problem;
  // The delay comes from each packet's duration in the stream's time base, e.g. a duration of 1 at
  // 1/10 gives 100 ms, and is recorded even for a packet that yields no picture.
  while (problem.empty() && av_read_frame(input.format, packet) >= 0) {
    const double seconds = static_cast<double>(packet->duration) * av_q2d(stream->time_base);
    result.delaysMs.push_back(static_cast<int>(std::lround(seconds * 1000)));
    const int sent = avcodec_send_packet(input.codec, packet);
    av_packet_unref(packet);
    problem = sent < 0 ? "decoding failed: " + AvError(sent) : take();
  }
  if (problem.empty()) {
    // A null packet flushes the decoder so its last held frames can still be received.
    avcodec_send_packet(input.codec, nullptr);
    problem = take();
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  if (!problem.empty()) return Failed(problem);
  // One picture is expected for each recorded packet delay.
  result.ok = result.frames.size() == result.delaysMs.size();
  if (!result.ok) result.error = "packets and pictures differ in number";
  // The demuxer passes the header chunks on as extradata: length, type, data, CRC each.
  const std::uint8_t* extra = stream->codecpar->extradata;
  const int extraSize = stream->codecpar->extradata_size;
  const auto big32 = [](const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  };
  // Each step skips 12 + length bytes: length, type and CRC take 4 each. The walk stops at the
  // first acTL of length 8, whose loop count is taken only if its frame count equals the pictures
  // decoded; otherwise loopCount keeps its default.
  for (int at = 0; extra != nullptr && at + 8 <= extraSize;) {
    const std::uint32_t length = big32(extra + at);
    if (std::memcmp(extra + at + 4, "acTL", 4) == 0 && length == 8 && at + 16 <= extraSize) {
      if (big32(extra + at + 8) == result.frames.size()) result.loopCount = static_cast<int>(big32(extra + at + 12));
      break;
    }
    at += 12 + static_cast<int>(length);
  }
  return result;
}

DecodedAnimation DecodeAvif(const std::vector<std::uint8_t>& bytes) {
  avifDecoder* decoder = avifDecoderCreate();
  if (decoder == nullptr) return Failed("no AVIF decoder");
  DecodedAnimation result;
  // Records the step, the library's text for the code and its diagnostic, destroys the decoder,
  // and returns the frames decoded so far with ok unset.
  const auto fail = [&](const std::string& what, avifResult code) {
    result.error = what + ": " + avifResultToString(code) + " " + decoder->diag.error;
    avifDecoderDestroy(decoder);
    return result;
  };
  avifResult code = avifDecoderSetIOMemory(decoder, bytes.data(), bytes.size());
  if (code != AVIF_RESULT_OK) return fail("cannot read", code);
  if ((code = avifDecoderParse(decoder)) != AVIF_RESULT_OK) return fail("cannot parse", code);
  result.width = static_cast<int>(decoder->image->width);
  result.height = static_cast<int>(decoder->image->height);
  result.timescale = decoder->timescale;
  while ((code = avifDecoderNextImage(decoder)) == AVIF_RESULT_OK) {
    const avifImage* image = decoder->image;
    // Overwritten on each frame, so the last frame's colour description remains.
    result.colorPrimaries = image->colorPrimaries;
    result.transferCharacteristics = image->transferCharacteristics;
    result.matrixCoefficients = image->matrixCoefficients;
    result.yuvFormat = image->yuvFormat;
    // Converted from timescale units, e.g. 3000 units at a timescale of 30000 give 100 ms.
    result.delaysMs.push_back(static_cast<int>(
        std::llround(static_cast<double>(decoder->imageTiming.durationInTimescales) * 1000.0 / decoder->timescale)));
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    // Packed 8-bit RGB, three channels; the row length comes from the library as rowBytes.
    rgb.format = AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    avifRGBImageAllocatePixels(&rgb);
    code = avifImageYUVToRGB(image, &rgb);
    if (code != AVIF_RESULT_OK) {
      avifRGBImageFreePixels(&rgb);
      return fail("cannot convert to RGB", code);
    }
    result.frames.push_back(FromRgb(rgb.pixels, result.width, result.height, static_cast<int>(rgb.rowBytes), 3));
    avifRGBImageFreePixels(&rgb);
  }
  // The loop ends on any non-OK code, and only "no images remaining" means a normal end; any other
  // code is reported against the next frame's number.
  if (code != AVIF_RESULT_NO_IMAGES_REMAINING) return fail("frame " + std::to_string(result.frames.size() + 1), code);
  // Compares the decoded frames with the image count the file declares.
  result.ok = static_cast<int>(result.frames.size()) == decoder->imageCount;
  if (!result.ok) result.error = "frame count differs from the file's";
  avifDecoderDestroy(decoder);
  return result;
}

}  // namespace testsupport
