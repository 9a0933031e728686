#include "video/picture_converter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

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

bool IsFullRangeFormat(AVPixelFormat format) {
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// Luma weights of red and blue (Kr, Kb) of each libswscale matrix number.
struct LumaWeights {
  double red, blue;
};
LumaWeights WeightsOf(int matrix) {
  switch (matrix) {
    case SWS_CS_ITU709: return {0.2126, 0.0722};
    case SWS_CS_FCC: return {0.30, 0.11};
    case SWS_CS_SMPTE240M: return {0.212, 0.087};
    case SWS_CS_BT2020: return {0.2627, 0.0593};
    default: return {0.299, 0.114};  // SWS_CS_ITU601 and its equals
  }
}

// Lanczos kernel with 3 lobes, the interpolation of the colour planes.
constexpr int kLobes = 3;
constexpr int kTaps = 2 * kLobes;
double Lanczos3(double x) {
  if (x == std::round(x)) return x == 0.0 ? 1.0 : 0.0;  // exactly, where sin() would leave crumbs
  if (std::fabs(x) >= kLobes) return 0.0;
  const double px = std::numbers::pi * x;
  return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// The taps that interpolate a colour plane at plane position `position`: samples `first` to
// first + kTaps - 1, weighed to a sum of 1.
struct Taps {
  int first = 0;
  std::array<float, kTaps> weights{};
  // A position on a sample needs no arithmetic: all the weight is on one tap.
  int Only() const {
    for (int t = 0; t < kTaps; ++t) {
      if (weights[t] == 1.0f) return t;
    }
    return -1;
  }
};
Taps TapsAt(double position) {
  Taps taps;
  const double whole = std::floor(position);
  taps.first = static_cast<int>(whole) - (kLobes - 1);
  double sum = 0.0;
  std::array<double, kTaps> weights{};
  for (int t = 0; t < kTaps; ++t) sum += weights[t] = Lanczos3(position - (taps.first + t));
  for (int t = 0; t < kTaps; ++t) taps.weights[t] = static_cast<float>(weights[t] / sum);
  return taps;
}

// Rounds 0 <= value < 2^23 to the nearest whole number, halves to even, in float arithmetic:
// adding 2^23 leaves no bits for a fraction, so the addition itself rounds. Unlike lrintf it
// keeps the pixel loops free of calls, so they vectorise. A negative value comes out within
// 0.5 of itself, which is as good once it is clamped to 0.
inline float RoundHalfEven(float value) {
  constexpr float kShift = 8388608.0f;
  return (value + kShift) - kShift;
}

// x86-64 processors with AVX2 run the pixel loops eight floats at a time instead of four.
#if defined(__x86_64__)
#define MOTTLECAST_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define MOTTLECAST_WIDE_VECTORS
#endif

}  // namespace

// The program's own conversion of planar YUV (8 to 16 bits, any 4:x:x subsampling up to 4
// times each way, no alpha): the colour-difference planes are interpolated to every pixel
// with Lanczos taps at their true siting, first down the rows and then along them, in float;
// the matrix follows and each channel is rounded once. libswscale's conversion of the same
// accuracy takes about ten times as long: its vector code, which rounds down and takes the
// colour planes at the nearest sample along the rows, is off for accurate rounding and full
// chroma interpolation.
class PictureConverter::PlanarYuv {
 public:
  // Whether frames of this format can take this path to target.
  static bool Handles(AVPixelFormat format, AVPixelFormat target) {
    if (target != AV_PIX_FMT_BGRA && target != AV_PIX_FMT_BGR24) return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d || d->nb_components != 3) return false;
    constexpr std::uint64_t kNotPlainYuv = AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_RGB |
                                           AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_BITSTREAM |
                                           AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER;
    if ((d->flags & kNotPlainYuv) != 0 || (d->flags & AV_PIX_FMT_FLAG_PLANAR) == 0) return false;
    if (d->log2_chroma_w > 2 || d->log2_chroma_h > 2) return false;
    const int depth = d->comp[0].depth;
    const int sampleBytes = depth > 8 ? 2 : 1;
    for (int c = 0; c < 3; ++c) {
      if (d->comp[c].plane != c || d->comp[c].step != sampleBytes || d->comp[c].offset != 0 ||
          d->comp[c].shift != 0 || d->comp[c].depth != depth) {
        return false;
      }
    }
    return depth >= 8 && depth <= 16;
  }

  PlanarYuv(const AVFrame& frame, ColourCoding coding, ChromaSiting siting) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    width_ = frame.width;
    height_ = frame.height;
    shiftX_ = d->log2_chroma_w;
    shiftY_ = d->log2_chroma_h;
    depth_ = d->comp[0].depth;
    chromaWidth_ = AV_CEIL_RSHIFT(width_, shiftX_);
    chromaHeight_ = AV_CEIL_RSHIFT(height_, shiftY_);

    // The matrix, in output levels per sample step: R = Y' + rv V', G = Y' + gu U' + gv V',
    // B = Y' + bu U', with Y' = ys Y + yo and U', V' the colour differences less their middle.
    const LumaWeights k = WeightsOf(coding.matrix);
    const double green = 1.0 - k.red - k.blue;
    const double step = std::ldexp(1.0, depth_ - 8);  // sample steps per 8-bit step
    const double lumaScale = coding.fullRange ? 255.0 / (std::ldexp(1.0, depth_) - 1.0) : 255.0 / (219.0 * step);
    const double chromaScale = coding.fullRange ? 255.0 / (std::ldexp(1.0, depth_) - 1.0) : 255.0 / (224.0 * step);
    lumaScale_ = static_cast<float>(lumaScale);
    lumaOffset_ = static_cast<float>(coding.fullRange ? 0.0 : -16.0 * step * lumaScale);
    chromaMiddle_ = static_cast<float>(std::ldexp(1.0, depth_ - 1));
    redV_ = static_cast<float>(2.0 * (1.0 - k.red) * chromaScale);
    blueU_ = static_cast<float>(2.0 * (1.0 - k.blue) * chromaScale);
    greenU_ = static_cast<float>(-2.0 * (1.0 - k.blue) * k.blue / green * chromaScale);
    greenV_ = static_cast<float>(-2.0 * (1.0 - k.red) * k.red / green * chromaScale);

    // Plane positions of each output row and of each output column's phase: sample j of a
    // plane subsampled by 2^s sits at luma position siting + j 2^s.
    rowTaps_.resize(height_);
    for (int y = 0; y < height_; ++y) rowTaps_[y] = TapsAt((y - siting.y256 / 256.0) / (1 << shiftY_));
    columnTaps_.resize(std::size_t{1} << shiftX_);
    for (int q = 0; q < (1 << shiftX_); ++q) columnTaps_[q] = TapsAt((q - siting.x256 / 256.0) / (1 << shiftX_));

    padded_.assign(2 * (chromaWidth_ + kTaps), 0.0f);
    spread_.assign(2 * (static_cast<std::size_t>(chromaWidth_) << shiftX_), 0.0f);
    phases_.assign(static_cast<std::size_t>(chromaWidth_) << shiftX_, 0.0f);
    pixels_.assign(width_, 0);
  }

  // Writes the frame's rows of target pixels (BGRA with opaque alpha, or BGR24) at destination.
  void Convert(const AVFrame& frame, AVPixelFormat target, std::uint8_t* destination, int stride) {
    if (depth_ > 8) {
      RowsOf16Bits(frame, target, destination, stride);
    } else {
      RowsOf8Bits(frame, target, destination, stride);
    }
  }

 private:
  // The whole conversion is inlined into these two, each made for wide vector units too and
  // picked by the processor at start-up; float arithmetic without fused multiply-adds (this
  // file is built with -ffp-contract=off) gives every version the same bytes.
  MOTTLECAST_WIDE_VECTORS void RowsOf8Bits(const AVFrame& frame, AVPixelFormat target, std::uint8_t* destination, int stride) {
    Rows<std::uint8_t>(frame, target, destination, stride);
  }
  MOTTLECAST_WIDE_VECTORS void RowsOf16Bits(const AVFrame& frame, AVPixelFormat target, std::uint8_t* destination, int stride) {
    Rows<std::uint16_t>(frame, target, destination, stride);
  }

  template <typename Sample>
  static const Sample* Row(const AVFrame& frame, int plane, int y) {
    return reinterpret_cast<const Sample*>(frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane]);
  }

  template <typename Sample>
  [[gnu::always_inline]] inline void Rows(const AVFrame& frame, AVPixelFormat target, std::uint8_t* destination, int stride) {
    const std::size_t paddedWidth = chromaWidth_ + kTaps;
    float* paddedU = padded_.data();
    float* paddedV = paddedU + paddedWidth;
    const std::size_t spreadWidth = static_cast<std::size_t>(chromaWidth_) << shiftX_;
    float* spreadU = spread_.data();
    float* spreadV = spreadU + spreadWidth;
    for (int y = 0; y < height_; ++y) {
      DownTheRows<Sample>(frame, 1, rowTaps_[y], paddedU);
      DownTheRows<Sample>(frame, 2, rowTaps_[y], paddedV);
      const float* u = AlongTheRow(paddedU, spreadU);
      const float* v = AlongTheRow(paddedV, spreadV);
      std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
      if (target == AV_PIX_FMT_BGRA) {
        Pixels<Sample>(Row<Sample>(frame, 0, y), u, v, out);
      } else {
        Pixels<Sample>(Row<Sample>(frame, 0, y), u, v, reinterpret_cast<std::uint8_t*>(pixels_.data()));
        const auto* in = reinterpret_cast<const std::uint8_t*>(pixels_.data());
        for (int x = 0; x < width_; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
      }
    }
  }

  // One plane interpolated to an output row, less its middle value, into padded[kLobes ..
  // kLobes + chromaWidth), the edge samples repeated kLobes times on either side.
  template <typename Sample>
  [[gnu::always_inline]] void DownTheRows(const AVFrame& frame, int plane, const Taps& taps, float* padded) const {
    float* out = padded + kLobes;
    const float middle = chromaMiddle_;
    const int only = taps.Only();
    if (only >= 0) {
      const Sample* in = Row<Sample>(frame, plane, std::clamp(taps.first + only, 0, chromaHeight_ - 1));
      for (int i = 0; i < chromaWidth_; ++i) out[i] = static_cast<float>(in[i]) - middle;
    } else {
      const Sample* in[kTaps];
      for (int t = 0; t < kTaps; ++t) in[t] = Row<Sample>(frame, plane, std::clamp(taps.first + t, 0, chromaHeight_ - 1));
      const float w0 = taps.weights[0], w1 = taps.weights[1], w2 = taps.weights[2];
      const float w3 = taps.weights[3], w4 = taps.weights[4], w5 = taps.weights[5];
      for (int i = 0; i < chromaWidth_; ++i) {
        out[i] = w0 * static_cast<float>(in[0][i]) + w1 * static_cast<float>(in[1][i]) +
                 w2 * static_cast<float>(in[2][i]) + w3 * static_cast<float>(in[3][i]) +
                 w4 * static_cast<float>(in[4][i]) + w5 * static_cast<float>(in[5][i]) - middle;
      }
    }
    for (int i = 1; i <= kLobes; ++i) {
      out[-i] = out[0];
      out[chromaWidth_ - 1 + i] = out[chromaWidth_ - 1];
    }
  }

  // The padded plane row interpolated to every column (x = i 2^shiftX + phase), into spread
  // by way of one contiguous row per phase, which keeps both loops free of gaps.
  [[gnu::always_inline]] const float* AlongTheRow(const float* padded, float* spread) {
    switch (shiftX_) {
      case 1: return Spread<2>(padded, spread);
      case 2: return Spread<4>(padded, spread);
      default: return padded + kLobes;
    }
  }

  template <int Phases>
  [[gnu::always_inline]] const float* Spread(const float* padded, float* spread) {
    const float* phaseRow[Phases];
    for (int q = 0; q < Phases; ++q) {
      const Taps& taps = columnTaps_[q];
      const float* in = padded + kLobes + taps.first;  // first >= -kLobes, so in >= padded
      const int only = taps.Only();
      if (only >= 0) {
        phaseRow[q] = in + only;
        continue;
      }
      float* out = phases_.data() + static_cast<std::size_t>(q) * chromaWidth_;
      const float w0 = taps.weights[0], w1 = taps.weights[1], w2 = taps.weights[2];
      const float w3 = taps.weights[3], w4 = taps.weights[4], w5 = taps.weights[5];
      for (int i = 0; i < chromaWidth_; ++i) {
        out[i] = w0 * in[i] + w1 * in[i + 1] + w2 * in[i + 2] + w3 * in[i + 3] + w4 * in[i + 4] + w5 * in[i + 5];
      }
      phaseRow[q] = out;
    }
    for (int i = 0; i < chromaWidth_; ++i) {
      for (int q = 0; q < Phases; ++q) spread[i * Phases + q] = phaseRow[q][i];
    }
    return spread;
  }

  // One row of pixels as blue, green, red and opaque alpha bytes.
  template <typename Sample>
  [[gnu::always_inline]] void Pixels(const Sample* __restrict luma, const float* __restrict u, const float* __restrict v,
              std::uint8_t* __restrict out) const {
    const int width = width_;
    const float ys = lumaScale_, yo = lumaOffset_, rv = redV_, gu = greenU_, gv = greenV_, bu = blueU_;
    // Clamped as whole numbers: float comparisons would keep the loop from vectorising.
    const auto level = [](float value) { return std::clamp(static_cast<std::int32_t>(RoundHalfEven(value)), 0, 255); };
    // Interpolated colour differences stay within what a sample can hold: Lanczos taps ring
    // past a sharp edge of a saturated colour, which no coded sample could express.
    const float low = -chromaMiddle_, high = chromaMiddle_ - 1.0f;
    for (int x = 0; x < width; ++x) {
      const float l = ys * static_cast<float>(luma[x]) + yo;
      const float cu = std::min(std::max(u[x], low), high);
      const float cv = std::min(std::max(v[x], low), high);
      const std::int32_t b = level(l + bu * cu);
      const std::int32_t g = level(l + gu * cu + gv * cv);
      const std::int32_t r = level(l + rv * cv);
      // Blue, green, red, alpha in memory, whatever the host's byte order.
      const std::uint32_t pixel = std::endian::native == std::endian::little
                                      ? static_cast<std::uint32_t>(b | g << 8 | r << 16) | 0xFF000000u
                                      : static_cast<std::uint32_t>(b << 24 | g << 16 | r << 8) | 0xFFu;
      std::memcpy(out + 4 * static_cast<std::size_t>(x), &pixel, 4);
    }
  }

  int width_ = 0, height_ = 0;
  int shiftX_ = 0, shiftY_ = 0, depth_ = 8;
  int chromaWidth_ = 0, chromaHeight_ = 0;
  float lumaScale_ = 0, lumaOffset_ = 0, chromaMiddle_ = 0;
  float redV_ = 0, greenU_ = 0, greenV_ = 0, blueU_ = 0;
  std::vector<Taps> rowTaps_;     // per output row
  std::vector<Taps> columnTaps_;  // per phase of an output column
  std::vector<float> padded_;     // one plane row per colour plane, with kLobes samples of margin each side
  std::vector<float> spread_;     // the same rows at full width
  std::vector<float> phases_;     // one plane row per phase of the columns, on the way there
  std::vector<std::uint32_t> pixels_;  // one row of finished pixels, for 24-bit targets
};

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
  coding.fullRange = frame.color_range == AVCOL_RANGE_JPEG || IsFullRangeFormat(static_cast<AVPixelFormat>(frame.format));
  return coding;
}

ChromaSiting SitingOf(const AVFrame& frame) {
  const AVPixelFormat format = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  if (!descriptor) return {};
  // Positions of the first sample in each direction: on the first luma sample, centred
  // between the first 2^s, or on the last of them.
  enum Place { First, Centre, Last };
  Place across = First, down = Centre;
  switch (frame.chroma_location) {
    case AVCHROMA_LOC_LEFT: break;
    case AVCHROMA_LOC_CENTER: across = Centre; break;
    case AVCHROMA_LOC_TOPLEFT: down = First; break;
    case AVCHROMA_LOC_TOP: across = Centre, down = First; break;
    case AVCHROMA_LOC_BOTTOMLEFT: down = Last; break;
    case AVCHROMA_LOC_BOTTOM: across = Centre, down = Last; break;
    default:
      if (IsFullRangeFormat(format)) across = Centre;
      break;
  }
  const auto at = [](Place place, int shift) {
    const int span = ((1 << shift) - 1) * 256;  // from the first to the last luma sample it covers
    return place == First ? 0 : place == Centre ? span / 2 : span;
  };
  return ChromaSiting{at(across, descriptor->log2_chroma_w), at(down, descriptor->log2_chroma_h)};
}

PictureConverter::PictureConverter() = default;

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
  sws_freeContext(context_);
  context_ = sws_alloc_context();
  if (!context_) return nullptr;
  av_opt_set_int(context_, "srcw", frame.width, 0);
  av_opt_set_int(context_, "srch", frame.height, 0);
  av_opt_set_int(context_, "src_format", frame.format, 0);
  av_opt_set_int(context_, "dstw", frame.width, 0);
  av_opt_set_int(context_, "dsth", frame.height, 0);
  av_opt_set_int(context_, "dst_format", target, 0);
  // Rounded to nearest, the colour planes interpolated to every pixel from where they sit.
  av_opt_set_int(context_, "sws_flags", SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, 0);
  av_opt_set_int(context_, "src_h_chr_pos", siting_.x256, 0);
  av_opt_set_int(context_, "src_v_chr_pos", siting_.y256, 0);
  if (sws_init_context(context_, nullptr, nullptr) < 0) {
    sws_freeContext(context_);
    context_ = nullptr;
    return nullptr;
  }
  // Luma and colour differences to RGB by the picture's matrix and range; RGB out is full
  // range. RGB, grey and palette pictures have no matrix and keep libswscale's own handling.
  if (IsYuv(frame)) sws_setColorspaceDetails(context_, sws_getCoefficients(coding_.matrix), coding_.fullRange ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  return context_;
}

bool PictureConverter::Convert(const AVFrame& frame, AVPixelFormat target, std::uint8_t* destination, int stride) {
  const int bytesPerPixel = BytesPerPixel(target);
  if (bytesPerPixel == 0 || frame.width <= 0 || frame.height <= 0) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * bytesPerPixel;
  const std::size_t height = static_cast<std::size_t>(frame.height);

  // Padding after each row is cleared, so equal pictures are equal bytes.
  const std::size_t padding = static_cast<std::size_t>(stride) - rowBytes;
  const auto clearPadding = [&] {
    if (padding == 0) return;
    for (std::size_t y = 0; y < height; ++y) std::memset(destination + y * stride + rowBytes, 0, padding);
  };
  if (frame.format == target) {
    for (std::size_t y = 0; y < height; ++y) std::memcpy(destination + y * stride, frame.data[0] + y * frame.linesize[0], rowBytes);
    clearPadding();
    return true;
  }

  // What was prepared for the last picture serves this one while shape and coding stay.
  const ColourCoding coding = CodingOf(frame);
  const ChromaSiting siting = SitingOf(frame);
  const bool same = frame.width == width_ && frame.height == height_ && frame.format == source_ && target == target_ &&
                    coding == coding_ && siting == siting_;
  if (!same) {
    sws_freeContext(context_);
    context_ = nullptr;
    planar_.reset();
    width_ = frame.width;
    height_ = frame.height;
    source_ = frame.format;
    target_ = target;
    coding_ = coding;
    siting_ = siting;
    if (PlanarYuv::Handles(static_cast<AVPixelFormat>(frame.format), target)) {
      planar_ = std::make_unique<PlanarYuv>(frame, coding, siting);
    } else if (!Context(frame, target)) {
      source_ = AV_PIX_FMT_NONE;  // tried afresh next time
      return false;
    }
  }
  if (planar_) {
    planar_->Convert(frame, target, destination, stride);
    clearPadding();
    return true;
  }

  // Rows of whole 16-pixel blocks and then some: with less room after a row, the vector code
  // for some formats leaves the row's last block unwritten instead.
  const std::size_t blockRowBytes = (static_cast<std::size_t>(frame.width) + 31) / 16 * 16 * bytesPerPixel;
  const std::size_t scratchStride = (blockRowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  std::uint8_t* scratch = Scratch(scratchStride * (height + 1) + kTailBytes);
  std::uint8_t* planes[4] = {scratch, nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(scratchStride), 0, 0, 0};
  sws_scale(context_, frame.data, frame.linesize, 0, frame.height, planes, strides);
  for (std::size_t y = 0; y < height; ++y) std::memcpy(destination + y * stride, scratch + y * scratchStride, rowBytes);
  clearPadding();
  return true;
}

}  // namespace video
