#include "output/webp_writer.h"

#include <string>

#include <webp/encode.h>
#include <webp/mux.h>

#include "output/animation_output.h"
#include "output/picture_ops.h"

namespace output {
namespace {

// Lossless frames: key frames (whole frames that depend on no other) 9 to 17 frames apart, as
// img2webp has them for lossless, with exact changed rectangles between them. Lossy frames are all key frames:
// libwebp takes a pixel within its lossy tolerance of the previous *source* frame as unchanged
// and leaves the previous *decoded* pixel there, so slow gradients drift frame after frame (on
// the bench's gradient clip, 17 apart gave 36 dB and 114 KB at quality 70, all key frames
// 44.5 dB and 91 KB). On video nearly every pixel changes anyway.
constexpr int kLosslessKeyMin = 9;
constexpr int kLosslessKeyMax = 17;

}  // namespace

struct WebPEncoderState {
  WebPAnimEncoder* encoder = nullptr;
  WebPConfig config{};
  std::int64_t timestamp = 0;  // where the next frame starts, milliseconds
  ~WebPEncoderState() {
    if (encoder != nullptr) WebPAnimEncoderDelete(encoder);
  }
};

WebPWriter::WebPWriter(const AnimationOptions& options) : AnimationWriter(options) {}
WebPWriter::~WebPWriter() = default;

void WebPWriter::Started() {
  auto state = std::make_unique<WebPEncoderState>();
  const AnimationOptions& options = Options();
  if (!WebPConfigInit(&state->config)) throw AnimationError("libwebp does not match the version it was built with");
  WebPConfig& config = state->config;
  config.lossless = options.Compression == WebPCompression::Lossless ? 1 : 0;
  config.quality = static_cast<float>(options.Quality);
  config.method = options.Method;
  config.use_sharp_yuv = options.SharpColour ? 1 : 0;
  config.thread_level = EncoderThreads() > 1 ? 1 : 0;
  if (!WebPValidateConfig(&config)) throw AnimationError("libwebp refuses these WebP settings");

  WebPAnimEncoderOptions animation;
  if (!WebPAnimEncoderOptionsInit(&animation)) throw AnimationError("libwebp does not match the version it was built with");
  animation.anim_params.loop_count = Plays();
  if (options.Compression == WebPCompression::Lossless) {
    animation.kmin = kLosslessKeyMin;
    animation.kmax = kLosslessKeyMax;
  } else {
    animation.kmin = 0;
    animation.kmax = 1;
  }
  animation.allow_mixed = options.Compression == WebPCompression::Mixed ? 1 : 0;
  state->encoder = WebPAnimEncoderNew(Width(), Height(), &animation);
  if (state->encoder == nullptr) throw AnimationError("Not enough memory to start the WebP encoder");
  state_ = std::move(state);
}

void WebPWriter::Encode(const platform::Picture& frame, int delayMs) {
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) throw AnimationError("libwebp does not match the version it was built with");
  picture.width = Width();
  picture.height = Height();
  picture.use_argb = 1;  // the animation encoder works on ARGB and converts each frame itself
  int imported = 0;
  if (frame.depth() == 8) {
    const platform::Picture expanded = ToDepth24(frame);
    imported = WebPPictureImportBGR(&picture, expanded.bits(), expanded.stride());
  } else if (frame.depth() == 24) {
    imported = WebPPictureImportBGR(&picture, frame.bits(), frame.stride());
  } else {
    imported = WebPPictureImportBGRX(&picture, frame.bits(), frame.stride());
  }
  if (!imported) {
    WebPPictureFree(&picture);
    throw AnimationError("Not enough memory for a WebP frame");
  }
  const bool added = WebPAnimEncoderAdd(state_->encoder, &picture, static_cast<int>(state_->timestamp), &state_->config);
  const std::string why = added ? "" : WebPAnimEncoderGetError(state_->encoder);
  WebPPictureFree(&picture);
  if (!added) throw AnimationError("The WebP encoder failed at frame " + std::to_string(FrameCount() + 1) + ": " + why);
  // WebP times are whole milliseconds and a frame must last at least one.
  state_->timestamp += delayMs > 0 ? delayMs : 1;
  if (state_->timestamp > INT32_MAX) throw AnimationError("The animation is longer than WebP can time");
}

void WebPWriter::Complete() {
  // A last frame without picture ends the final delay.
  if (!WebPAnimEncoderAdd(state_->encoder, nullptr, static_cast<int>(state_->timestamp), nullptr))
    throw AnimationError(std::string("The WebP encoder failed: ") + WebPAnimEncoderGetError(state_->encoder));
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(state_->encoder, &data))
    throw AnimationError(std::string("The WebP encoder failed: ") + WebPAnimEncoderGetError(state_->encoder));
  try {
    Output().Write(data.bytes, data.size);
  } catch (...) {
    WebPDataClear(&data);
    throw;
  }
  WebPDataClear(&data);
}

void WebPWriter::Dropped() { state_.reset(); }

}  // namespace output
