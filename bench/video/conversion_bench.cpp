// How accurately and how fast decoded pictures become RGB. For each clip named on the command
// line (default: the clips of bench/peers.sh under <build>/bench-peers/clips) it decodes a few
// pictures and prints, against an accurate rendering worked out here in double precision (the
// stream's matrix and range, Lanczos-3 colour planes at the stream's chroma siting, edges
// repeated, no rounding), the PSNR, the mean error of each channel and the largest error of:
// PictureConverter (what the program uses), libswscale's bicubic conversion with default
// flags (what the program used before) and libswscale with accurate rounding and full chroma
// interpolation; then the CPU time per picture of each. Prints only; never fails on a figure.
//
// Usage: bench/video/bench_conversion [clip ...]
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "video/picture_converter.h"

namespace {

// Lets a unique_ptr release a decoded frame with av_frame_free, which also drops the frame's
// buffer references and clears the pointer.
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Pictures `first`, first + step, ... (count of them) of the clip's first video stream.
std::vector<FramePtr> Decode(const std::string& path, int first, int step, int count) {
  // Stays empty when the file cannot be opened, has no video stream or its decoder cannot be
  // opened; main then prints "no pictures" for the clip.
  std::vector<FramePtr> frames;
  AVFormatContext* container = nullptr;
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return frames;
  avformat_find_stream_info(container, nullptr);
  const int stream = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream >= 0) {
    const AVCodec* codec = avcodec_find_decoder(container->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, container->streams[stream]->codecpar);
    if (avcodec_open2(context, codec, nullptr) == 0) {
      AVPacket* packet = av_packet_alloc();
      int index = 0;
      // Drains every picture the decoder has ready. index counts pictures in output order across
      // calls, so first 60, step 15, count 4 keeps pictures 60, 75, 90 and 105.
      const auto take = [&] {
        FramePtr frame(av_frame_alloc());
        while (static_cast<int>(frames.size()) < count && avcodec_receive_frame(context, frame.get()) == 0) {
          if (index >= first && (index - first) % step == 0) {
            // A kept frame is moved into the vector, so a new one is allocated for the next
            // receive; a skipped one is simply reused, because avcodec_receive_frame unreferences
            // it before filling it.
            frames.push_back(std::move(frame));
            frame.reset(av_frame_alloc());
          }
          ++index;
        }
      };
      // Reading stops as soon as count pictures are kept; packets of other streams are released
      // without being decoded.
      while (static_cast<int>(frames.size()) < count && av_read_frame(container, packet) >= 0) {
        if (packet->stream_index == stream) {
          avcodec_send_packet(context, packet);
          take();
        }
        av_packet_unref(packet);
      }
      // A null packet puts the decoder into draining, so pictures it still holds come out in this
      // last take when the clip ends before count pictures are kept.
      avcodec_send_packet(context, nullptr);
      take();
      av_packet_free(&packet);
    }
    avcodec_free_context(&context);
  }
  avformat_close_input(&container);
  return frames;
}

// The sinc windowed by a wider sinc, 3 sin(πx) sin(πx/3) / (πx)², which equals 1 at 0 (handled
// apart to avoid dividing by zero) and is zero from distance 3 outwards.
double Lanczos3(double x) {
  if (x == 0.0) return 1.0;
  if (std::fabs(x) >= 3.0) return 0.0;
  const double px = std::numbers::pi * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// One colour plane interpolated to every pixel, sample j sitting at luma position
// siting + j * 2^shift in each direction.
std::vector<double> Interpolated(const AVFrame& frame, int plane, int shiftX, int shiftY, double sitingX,
                                 double sitingY, int sampleBytes) {
  const int width = frame.width, height = frame.height;
  // Plane sizes round up, so a 1919-pixel-wide picture with shift 1 has 960 chroma samples per
  // row.
  const int planeWidth = AV_CEIL_RSHIFT(width, shiftX), planeHeight = AV_CEIL_RSHIFT(height, shiftY);
  const auto sample = [&](int x, int y) -> double {
    // Clamping repeats the edge samples for taps that fall outside the plane.
    x = std::clamp(x, 0, planeWidth - 1);
    y = std::clamp(y, 0, planeHeight - 1);
    const std::uint8_t* row = frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
    return sampleBytes == 2 ? reinterpret_cast<const std::uint16_t*>(row)[x] : row[x];
  };
  // Six taps from floor(position) - 2 to floor(position) + 3 cover every sample nearer than 3. For
  // position 10.25 the taps are samples 8 to 13 at distances 2.25, 1.25, 0.25, -0.75, -1.75 and
  // -2.75. The weights are divided by their sum so a flat area stays exactly flat.
  const auto weights = [](double position, int& first, double (&w)[6]) {
    first = static_cast<int>(std::floor(position)) - 2;
    double sum = 0.0;
    for (int t = 0; t < 6; ++t) sum += w[t] = Lanczos3(position - (first + t));
    for (double& one : w) one /= sum;
  };
  std::vector<double> down(static_cast<std::size_t>(planeWidth) * height);
  for (int y = 0; y < height; ++y) {
    int first;
    double w[6];
    // Vertical pass first, keeping the plane's width but giving every luma row a value: with
    // sitingY 0.5 and shiftY 1, row 3 maps to plane position (3 - 0.5) / 2 = 1.25.
    weights((y - sitingY) / (1 << shiftY), first, w);
    for (int x = 0; x < planeWidth; ++x) {
      double value = 0.0;
      for (int t = 0; t < 6; ++t) value += w[t] * sample(x, first + t);
      down[static_cast<std::size_t>(y) * planeWidth + x] = value;
    }
  }
  std::vector<double> out(static_cast<std::size_t>(width) * height);
  // Horizontal pass over the intermediate result, column by column, so each column's weights are
  // worked out once; indexes are clamped to the plane's width as in the first pass.
  for (int x = 0; x < width; ++x) {
    int first;
    double w[6];
    weights((x - sitingX) / (1 << shiftX), first, w);
    for (int y = 0; y < height; ++y) {
      double value = 0.0;
      for (int t = 0; t < 6; ++t) value += w[t] * down[static_cast<std::size_t>(y) * planeWidth + std::clamp(first + t, 0, planeWidth - 1)];
      out[static_cast<std::size_t>(y) * width + x] = value;
    }
  }
  return out;
}

// The accurate rendering: red, green, blue per pixel, 0..255, unrounded.
std::vector<double> Accurate(const AVFrame& frame) {
  // The descriptor gives the bit depth and the chroma shifts; samples deeper than 8 bits are read
  // as 16-bit words.
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  const int depth = d->comp[0].depth, sampleBytes = depth > 8 ? 2 : 1;
  const video::ColourCoding coding = video::CodingOf(frame);
  const video::ChromaSiting siting = video::SitingOf(frame);
  // Any matrix not listed below keeps these BT.601 weights.
  double kr = 0.299, kb = 0.114;  // BT.601
  switch (coding.matrix) {
    case SWS_CS_ITU709: kr = 0.2126, kb = 0.0722; break;
    case SWS_CS_FCC: kr = 0.30, kb = 0.11; break;
    case SWS_CS_SMPTE240M: kr = 0.212, kb = 0.087; break;
    case SWS_CS_BT2020: kr = 0.2627, kb = 0.0593; break;
    default: break;
  }
  // Planes 1 and 2 hold Cb and Cr, both interpolated to every luma pixel at the same siting.
  const std::vector<double> u = Interpolated(frame, 1, d->log2_chroma_w, d->log2_chroma_h, siting.x256 / 256.0,
                                             siting.y256 / 256.0, sampleBytes);
  const std::vector<double> v = Interpolated(frame, 2, d->log2_chroma_w, d->log2_chroma_h, siting.x256 / 256.0,
                                             siting.y256 / 256.0, sampleBytes);
  // unit scales the 8-bit range constants to the stream's depth: at 10 bits unit is 4, top 1023
  // and the chroma middle 512, so limited-range luma runs from 64 over a span of 876.
  const double unit = std::ldexp(1.0, depth - 8), top = std::ldexp(1.0, depth) - 1.0;
  std::vector<double> rgb(static_cast<std::size_t>(frame.width) * frame.height * 3);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::uint8_t* row = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
      const double luma = sampleBytes == 2 ? reinterpret_cast<const std::uint16_t*>(row)[x] : row[x];
      const std::size_t i = static_cast<std::size_t>(y) * frame.width + x;
      const double middle = std::ldexp(1.0, depth - 1);
      // Normalises luma so black is 0 and white 1.
      const double yy = coding.fullRange ? luma / top : (luma - 16 * unit) / (219 * unit);
      // Interpolated chroma is clamped to the code range before centring, since Lanczos can
      // overshoot the samples it interpolates.
      const double cb = std::clamp(u[i], 0.0, top) - middle, cr = std::clamp(v[i], 0.0, top) - middle;
      const double pb = coding.fullRange ? cb / top : cb / (224 * unit), pr = coding.fullRange ? cr / top : cr / (224 * unit);
      // Inverts Y = Kr·R + (1 - Kr - Kb)·G + Kb·B with Pr = (R - Y) / (2(1 - Kr)) and Pb = (B - Y)
      // / (2(1 - Kb)); a grey pixel with Pb = Pr = 0 gives R = G = B = Y.
      const double r = yy + 2 * (1 - kr) * pr, b = yy + 2 * (1 - kb) * pb, g = (yy - kr * r - kb * b) / (1 - kr - kb);
      // Clamped to 0..255 but left fractional, so even an ideal 8-bit output keeps a rounding
      // error of up to 0.5.
      rgb[3 * i] = std::clamp(255 * r, 0.0, 255.0);
      rgb[3 * i + 1] = std::clamp(255 * g, 0.0, 255.0);
      rgb[3 * i + 2] = std::clamp(255 * b, 0.0, 255.0);
    }
  }
  return rgb;
}

// CPU time of the calling thread alone, in milliseconds.
double CpuMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A way to make BGRA rows from a picture.
using Conversion = std::function<void(const AVFrame&, std::uint8_t*, int)>;

// Builds a libswscale context for the first picture's size and format that only converts it to
// BGRA at the same size. On a failed init it returns an empty Conversion, which Measure reports as
// "cannot be set up". With sited set it also passes the stream's chroma siting.
Conversion Swscale(const AVFrame& frame, int flags, bool sited) {
  auto context = std::shared_ptr<SwsContext>(sws_alloc_context(), sws_freeContext);
  av_opt_set_int(context.get(), "srcw", frame.width, 0);
  av_opt_set_int(context.get(), "srch", frame.height, 0);
  av_opt_set_int(context.get(), "src_format", frame.format, 0);
  av_opt_set_int(context.get(), "dstw", frame.width, 0);
  av_opt_set_int(context.get(), "dsth", frame.height, 0);
  av_opt_set_int(context.get(), "dst_format", AV_PIX_FMT_BGRA, 0);
  av_opt_set_int(context.get(), "sws_flags", flags, 0);
  if (sited) {
    av_opt_set_int(context.get(), "src_h_chr_pos", video::SitingOf(frame).x256, 0);
    av_opt_set_int(context.get(), "src_v_chr_pos", video::SitingOf(frame).y256, 0);
  }
  if (sws_init_context(context.get(), nullptr, nullptr) < 0) return {};
  const video::ColourCoding coding = video::CodingOf(frame);
  // Source coefficients and range come from the stream; the output is full range, with brightness
  // 0 and contrast and saturation 1 << 16, which is 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(context.get(), sws_getCoefficients(coding.matrix), coding.fullRange ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  // The lambda captures the shared_ptr, so the context lives as long as any copy of the
  // Conversion. Every picture passed in must share the first picture's size and format.
  return [context](const AVFrame& f, std::uint8_t* out, int stride) {
    std::uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    sws_scale(context.get(), f.data, f.linesize, 0, f.height, planes, strides);
  };
}

void Measure(const std::string& name, const Conversion& convert, const std::vector<FramePtr>& frames,
             const std::vector<std::vector<double>>& references) {
  if (!convert) {
    std::printf("  %-44s cannot be set up\n", name.c_str());
    return;
  }
  const int width = frames[0]->width, height = frames[0]->height;
  // Rounds the row up to a multiple of 64 bytes and adds 64 more: at 1920 pixels, 7680 + 64 = 7744
  // bytes. One spare row is allocated below the picture as well.
  const int stride = (width * 4 + 63) / 64 * 64 + 64;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * (height + 1));
  double squares = 0.0, sums[3] = {0, 0, 0}, worst = 0.0;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    convert(*frames[f], rows.data(), stride);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = rows.data() + static_cast<std::size_t>(y) * stride + 4 * x;
        const double* want = &references[f][(static_cast<std::size_t>(y) * width + x) * 3];
        // BGRA byte order: red is p[2], green p[1] and blue p[0], which matches the reference's
        // red, green, blue order; alpha is ignored.
        const double got[3] = {static_cast<double>(p[2]), static_cast<double>(p[1]), static_cast<double>(p[0])};
        for (int c = 0; c < 3; ++c) {
          const double error = got[c] - want[c];
          squares += error * error;
          // Signed sums give each channel's bias; worst is the largest absolute error over all
          // channels and pictures.
          sums[c] += error;
          worst = std::max(worst, std::fabs(error));
        }
      }
    }
  }
  const double samples = static_cast<double>(frames.size()) * width * height;
  // The mean square is taken over all three channels of every pixel; an exact match gives an
  // infinite figure.
  const double psnr = 10.0 * std::log10(255.0 * 255.0 / (squares / (3 * samples)));
  std::vector<double> times;
  // Fifteen timed conversions cycle through the decoded pictures, and the median (times[7]) is
  // printed, so a few slow rounds do not move it.
  for (int round = 0; round < 15; ++round) {
    const double start = CpuMilliseconds();
    convert(*frames[round % frames.size()], rows.data(), stride);
    times.push_back(CpuMilliseconds() - start);
  }
  std::sort(times.begin(), times.end());
  std::printf("  %-44s %7.2f dB  bias %+.2f %+.2f %+.2f  worst %5.1f  %6.2f ms per picture\n", name.c_str(), psnr,
              sums[0] / samples, sums[1] / samples, sums[2] / samples, worst, times[times.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  // Clips named on the command line; only when none are given are the defaults that exist used.
  std::vector<std::string> clips(argv + 1, argv + argc);
  if (clips.empty()) {
    const std::filesystem::path folder = std::filesystem::path(MOTTLECAST_BUILD_DIR) / "bench-peers" / "clips";
    for (const char* name : {"detail1080.mp4", "gradients480.mp4", "grain540.mp4", "natural720.mp4", "pan720.mp4"}) {
      if (std::filesystem::exists(folder / name)) clips.push_back((folder / name).string());
    }
    if (clips.empty()) {
      std::fprintf(stderr, "bench_conversion: no clips given and none in %s (bench/peers.sh makes them)\n",
                   folder.c_str());
      return 1;
    }
  }
  std::printf("PSNR, mean error (red, green, blue) and largest error against an accurate rendering; CPU time\n");
  for (const std::string& clip : clips) {
    // Skips the first 60 pictures and keeps up to four, 15 apart; a shorter clip gives fewer.
    const std::vector<FramePtr> frames = Decode(clip, 60, 15, 4);
    if (frames.empty()) {
      std::printf("%s: no pictures\n", clip.c_str());
      continue;
    }
    const AVFrame& first = *frames[0];
    std::printf("\n%s: %d x %d %s, chroma location %d\n", std::filesystem::path(clip).filename().c_str(), first.width,
                first.height, av_get_pix_fmt_name(static_cast<AVPixelFormat>(first.format)), first.chroma_location);
    std::vector<std::vector<double>> references;
    // The references are worked out once per clip and shared by all three measurements.
    for (const FramePtr& frame : frames) references.push_back(Accurate(*frame));
    // Held by a shared_ptr so the copyable std::function can capture it.
    auto converter = std::make_shared<video::PictureConverter>();
    Measure("PictureConverter", [converter](const AVFrame& f, std::uint8_t* out, int stride) {
      converter->Convert(f, AV_PIX_FMT_BGRA, out, stride);
    }, frames, references);
    Measure("libswscale bicubic, default flags (before)", Swscale(first, SWS_BICUBIC, false), frames, references);
    Measure("libswscale lanczos, accurate, full chroma", Swscale(first, SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, true),
            frames, references);
  }
  return 0;
}
