#include "output/avif_writer.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <avif/avif.h>

#include "output/animation_output.h"
#include "output/picture_ops.h"

namespace output {

struct AvifEncoderState {
  avifEncoder* encoder = nullptr;
  avifImage* image = nullptr;  // reused for every frame: libaom copies what it keeps
  ~AvifEncoderState() {
    if (image != nullptr) avifImageDestroy(image);
    if (encoder != nullptr) avifEncoderDestroy(encoder);
  }
};

namespace {

std::uint32_t Big32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Sets the creation and modification times of the movie, track and media headers inside
// [begin, end) to 0 ("unknown"): libavif writes the current time there, which would make every
// file of the same frames differ. Boxes it does not know it leaves alone.
void ClearBoxTimes(std::uint8_t* begin, std::uint8_t* end) {
  for (std::uint8_t* box = begin; end - box >= 8;) {
    std::uint64_t size = Big32(box);
    std::size_t header = 8;
    if (size == 1 && end - box >= 16) {
      size = (std::uint64_t{Big32(box + 8)} << 32) | Big32(box + 12);
      header = 16;
    } else if (size == 0) {
      size = static_cast<std::uint64_t>(end - box);
    }
    if (size < header || size > static_cast<std::uint64_t>(end - box)) return;
    const std::string type(reinterpret_cast<const char*>(box + 4), 4);
    std::uint8_t* content = box + header;
    std::uint8_t* next = box + size;
    if (type == "moov" || type == "trak" || type == "mdia") {
      ClearBoxTimes(content, next);
    } else if ((type == "mvhd" || type == "tkhd" || type == "mdhd") && next - content >= 4) {
      // version and flags, then both times: 4 bytes each in version 0, 8 in version 1
      const std::ptrdiff_t times = content[0] == 1 ? 16 : 8;
      if (next - content >= 4 + times) std::fill(content + 4, content + 4 + times, 0);
    }
    box = next;
  }
}

// libavif's own wording, and the details it gathered when there are any.
std::string Reason(avifResult result, const avifEncoder* encoder) {
  std::string text = avifResultToString(result);
  if (encoder != nullptr && encoder->diag.error[0] != '\0') text += std::string(" (") + encoder->diag.error + ")";
  return text;
}

}  // namespace

int AvifQuantizerFor(int quality) { return ((100 - quality) * 63 + 50) / 100; }

AvifWriter::AvifWriter(const AnimationOptions& options) : AnimationWriter(options) {}
AvifWriter::~AvifWriter() = default;

void AvifWriter::Started() {
  if (avifCodecName(AVIF_CODEC_CHOICE_AOM, AVIF_CODEC_FLAG_CAN_ENCODE) == nullptr)
    throw AnimationError("This libavif was built without libaom's AV1 encoder");
  auto state = std::make_unique<AvifEncoderState>();
  const AnimationOptions& options = Options();
  state->encoder = avifEncoderCreate();
  state->image = avifImageCreate(static_cast<uint32_t>(Width()), static_cast<uint32_t>(Height()), 8,
                                 options.FullChroma ? AVIF_PIXEL_FORMAT_YUV444 : AVIF_PIXEL_FORMAT_YUV420);
  if (state->encoder == nullptr || state->image == nullptr) throw AnimationError("Not enough memory to start the AVIF encoder");
  avifEncoder& encoder = *state->encoder;
  encoder.codecChoice = AVIF_CODEC_CHOICE_AOM;
  // libaom's bytes differ between one thread and several (any number of them gives the same):
  // at least two keep the file the same on every machine.
  encoder.maxThreads = std::max(2, EncoderThreads());
  encoder.speed = options.Speed;
  encoder.timescale = 1000;
  const int quantizer = AvifQuantizerFor(options.Quality);
  encoder.minQuantizer = quantizer;
  encoder.maxQuantizer = quantizer;
  encoder.autoTiling = EncoderThreads() > 1 ? AVIF_TRUE : AVIF_FALSE;

  avifImage& image = *state->image;
  image.yuvRange = AVIF_RANGE_FULL;
  image.colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
  image.transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  image.matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT709;
  state_ = std::move(state);
}

void AvifWriter::Encode(const platform::Picture& frame, int delayMs) {
  platform::Picture expanded;
  const platform::Picture* source = &frame;
  if (frame.depth() == 8) {
    expanded = ToDepth24(frame);
    source = &expanded;
  }
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, state_->image);
  rgb.depth = 8;
  rgb.format = source->depth() == 24 ? AVIF_RGB_FORMAT_BGR : AVIF_RGB_FORMAT_BGRA;
  rgb.ignoreAlpha = AVIF_TRUE;  // the fourth byte of our 32-bit pictures is no alpha
  rgb.pixels = const_cast<uint8_t*>(source->bits());
  rgb.rowBytes = static_cast<uint32_t>(source->stride());
  avifResult result = avifImageRGBToYUV(state_->image, &rgb);
  if (result != AVIF_RESULT_OK) throw AnimationError("Cannot convert a frame for AVIF: " + Reason(result, nullptr));
  // AVIF times are whole ticks of the timescale and a frame must last at least one.
  const uint64_t duration = delayMs > 0 ? static_cast<uint64_t>(delayMs) : 1;
  result = avifEncoderAddImage(state_->encoder, state_->image, duration, AVIF_ADD_IMAGE_FLAG_NONE);
  if (result != AVIF_RESULT_OK) {
    throw AnimationError("The AVIF encoder failed at frame " + std::to_string(FrameCount() + 1) + ": " +
                         Reason(result, state_->encoder));
  }
}

void AvifWriter::Complete() {
  avifRWData data = AVIF_DATA_EMPTY;
  const avifResult result = avifEncoderFinish(state_->encoder, &data);
  if (result != AVIF_RESULT_OK) throw AnimationError("The AVIF encoder failed: " + Reason(result, state_->encoder));
  ClearBoxTimes(data.data, data.data + data.size);
  try {
    Output().Write(data.data, data.size);
  } catch (...) {
    avifRWDataFree(&data);
    throw;
  }
  avifRWDataFree(&data);
}

void AvifWriter::Dropped() { state_.reset(); }

}  // namespace output
