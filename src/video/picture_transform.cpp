#include "video/picture_transform.h"

#include "video/picture_converter.h"

#include <cstdio>
#include <new>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace video {

namespace {

// One picture out per picture in (not one per field); only pictures marked interlaced are
// touched, each by the field order it carries.
constexpr const char* kDeinterlace = "bwdif=mode=send_frame:parity=auto:deint=interlaced";

// HDR to SDR BT.709. Linear light is scaled so that 1.0 is 100 cd/m2, SDR white. The primaries
// go to BT.709 in linear light; the Mobius curve leaves everything up to 0.3 as it is and rolls
// the rest off smoothly to the signal's peak (its mastering or content-light metadata, else
// 1000 cd/m2), so HDR reference white (203 cd/m2) lands near 90% of SDR white instead of
// clipping, and colours are scaled by their brightest component so they keep their hue.
// Colours brighter than twice SDR white are desaturated a little; what still lies outside
// BT.709 is clipped. Then the BT.709 transfer, as 8-bit planar RGB.
constexpr const char* kToneMap =
    "zscale=transfer=linear:npl=100,format=gbrpf32le,zscale=primaries=bt709,"
    "tonemap=tonemap=mobius:param=0.3:desat=2,zscale=transfer=bt709,format=gbrp";

bool IsInterlaced(const AVFrame& picture) {
#ifdef AV_FRAME_FLAG_INTERLACED
  return (picture.flags & AV_FRAME_FLAG_INTERLACED) != 0;
#else
  return picture.interlaced_frame != 0;
#endif
}

bool IsYuv(const AVFrame& picture) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
  return descriptor && descriptor->nb_components >= 3 &&
         (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) == 0;
}

DynamicRange RangeOfTransfer(AVColorTransferCharacteristic transfer) {
  switch (transfer) {
    case AVCOL_TRC_SMPTE2084: return DynamicRange::Pq;
    case AVCOL_TRC_ARIB_STD_B67: return DynamicRange::Hlg;
    default: return DynamicRange::Standard;
  }
}

// A picture's own transfer tag wins; an untagged picture takes the stream's.
DynamicRange RangeOf(const AVFrame& picture, const Presentation& presentation) {
  if (picture.color_trc == AVCOL_TRC_UNSPECIFIED) return presentation.range;
  return RangeOfTransfer(picture.color_trc);
}

const std::int32_t* DisplayMatrixOf(const AVStream& stream) {
#if LIBAVFORMAT_VERSION_MAJOR >= 61
  const AVPacketSideData* data = av_packet_side_data_get(stream.codecpar->coded_side_data,
                                                         stream.codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
  if (!data || data->size < 9 * sizeof(std::int32_t)) return nullptr;
  return reinterpret_cast<const std::int32_t*>(data->data);
#else
  std::size_t size = 0;
  const std::uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(std::int32_t)) return nullptr;
  return reinterpret_cast<const std::int32_t*>(data);
#endif
}

std::string ErrorText(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

Presentation PresentationOf(const AVFormatContext& container, const AVStream& stream) {
  Presentation presentation;
  presentation.orientation = OrientationOf(DisplayMatrixOf(stream));
  AVRational aspect = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(&container),
                                                   const_cast<AVStream*>(&stream), nullptr);
  if (aspect.num > 0 && aspect.den > 0) {
    av_reduce(&aspect.num, &aspect.den, aspect.num, aspect.den, 1 << 30);
    presentation.aspectNum = aspect.num;
    presentation.aspectDen = aspect.den;
  }
  presentation.range = RangeOfTransfer(stream.codecpar->color_trc);
  switch (stream.codecpar->field_order) {
    case AV_FIELD_TT:
    case AV_FIELD_BB:
    case AV_FIELD_TB:
    case AV_FIELD_BT: presentation.interlaced = true; break;
    default: break;
  }
  return presentation;
}

std::string SequenceChainFor(const Presentation& presentation, const AVFrame& picture, bool deinterlacing) {
  // Fields are woven in the stored picture, before anything moves its lines.
  return deinterlacing || presentation.interlaced || IsInterlaced(picture) ? kDeinterlace : "";
}

std::string PictureChainFor(const Presentation& presentation, const AVFrame& picture) {
  std::string chain;
  auto add = [&chain](const std::string& part) {
    if (!chain.empty()) chain += ',';
    chain += part;
  };
  if (RangeOf(picture, presentation) != DynamicRange::Standard) add(kToneMap);
  const int square = SquarePixelWidth(presentation, picture.width);
  if (square != picture.width) {
    char scale[96];
    std::snprintf(scale, sizeof scale, "scale=w=%d:h=%d:flags=bicubic", square, picture.height);
    add(scale);
  }
  return chain;
}

// One libavfilter graph: a buffer source, the chain and a buffer sink, for pictures of one shape.
class FilterGraph {
 public:
  ~FilterGraph() { Free(); }

  bool Built() const { return graph_ != nullptr; }
  const std::string& Chain() const { return chain_; }
  // Whether the graph was built for pictures like this one and this chain.
  bool Fits(const AVFrame& picture, const std::string& chain) const {
    return graph_ && chain == chain_ && picture.width == width_ && picture.height == height_ &&
           picture.format == format_;
  }

  // Builds the graph for pictures like `picture` carrying times in timeBase; a negative error
  // code when it cannot be built (nothing is left built then).
  int Build(const AVFrame& picture, const std::string& chain, AVRational timeBase, int threads) {
    Free();
    chain_ = chain;
    timeBase_ = timeBase;
    graph_ = avfilter_graph_alloc();
    if (!graph_) throw std::bad_alloc();
    graph_->nb_threads = threads;
    // Format conversions the graph adds itself resample as the ffmpeg tool's do.
    graph_->scale_sws_opts = av_strdup("flags=bicubic");

    const AVRational aspect = picture.sample_aspect_ratio.num > 0 && picture.sample_aspect_ratio.den > 0
                                  ? picture.sample_aspect_ratio
                                  : AVRational{1, 1};
    char arguments[256];
    std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                  picture.width, picture.height, picture.format, timeBase.num, timeBase.den, aspect.num, aspect.den);
    int error = avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", arguments, nullptr, graph_);
    if (error >= 0) {
      error = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_);
    }
    if (error >= 0) {
      AVFilterInOut* outputs = avfilter_inout_alloc();
      AVFilterInOut* inputs = avfilter_inout_alloc();
      if (!outputs || !inputs) {
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        throw std::bad_alloc();
      }
      // The chain reads from the source's output and writes into the sink's input.
      outputs->name = av_strdup("in");
      outputs->filter_ctx = source_;
      inputs->name = av_strdup("out");
      inputs->filter_ctx = sink_;
      error = avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr);
      avfilter_inout_free(&outputs);
      avfilter_inout_free(&inputs);
    }
    if (error >= 0) error = avfilter_graph_config(graph_, nullptr);
    if (error < 0) {
      Free();
      return error;
    }
    sinkTimeBase_ = av_buffersink_get_time_base(sink_);
    width_ = picture.width;
    height_ = picture.height;
    format_ = picture.format;
    return 0;
  }

  // Filters picture at once; the picture keeps its own reference.
  int Push(AVFrame* picture) {
    return av_buffersrc_add_frame_flags(source_, picture, AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH);
  }
  // Ends the input: the pictures held back come out.
  void Close() { av_buffersrc_close(source_, AV_NOPTS_VALUE, AV_BUFFERSRC_FLAG_PUSH); }
  // The next picture out, its pts in the time base the graph was built with.
  int Pull(AVFrame* out) {
    const int result = av_buffersink_get_frame(sink_, out);
    if (result >= 0 && out->pts != AV_NOPTS_VALUE) out->pts = av_rescale_q(out->pts, sinkTimeBase_, timeBase_);
    return result;
  }

  void Free() {
    avfilter_graph_free(&graph_);
    source_ = nullptr;
    sink_ = nullptr;
  }

 private:
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  std::string chain_;
  AVRational timeBase_{1, 1};
  AVRational sinkTimeBase_{1, 1};
  int width_ = 0;
  int height_ = 0;
  int format_ = -1;
};

PictureTransform::PictureTransform()
    : sequence_(std::make_unique<FilterGraph>()), picture_(std::make_unique<FilterGraph>()) {}

PictureTransform::~PictureTransform() { ClearPending(); }

void PictureTransform::Start(const Presentation& presentation, AVRational timeBase) {
  Reset();
  picture_->Free();
  presentation_ = presentation;
  timeBase_ = timeBase;
  sequenceGivenUp_ = false;
  pictureGivenUp_ = false;
  failure_.clear();
}

void PictureTransform::Reset() {
  sequence_->Free();
  ClearPending();
  active_ = false;
  finished_ = false;
  deinterlacing_ = false;
  sequenceChain_.clear();
}

void PictureTransform::SetThreads(int threads) { threads_ = std::max(threads, 1); }

void PictureTransform::ClearPending() {
  for (AVFrame* picture : pending_) av_frame_free(&picture);
  pending_.clear();
}

void PictureTransform::GiveUp(FilterGraph& graph, bool& givenUp, int error) {
  failure_ = "the pictures cannot be prepared for display (" + graph.Chain() + "): " + ErrorText(error);
  givenUp = true;
  graph.Free();
  if (&graph == sequence_.get()) Reset();
}

void PictureTransform::Drain() {
  if (!sequence_->Built()) return;
  sequence_->Close();
  for (;;) {
    AVFrame* picture = av_frame_alloc();
    if (!picture) throw std::bad_alloc();
    if (sequence_->Pull(picture) < 0) {
      av_frame_free(&picture);
      break;
    }
    pending_.push_back(picture);
  }
  sequence_->Free();
}

bool PictureTransform::Put(AVFrame* picture) {
  if (sequenceGivenUp_) return false;
  const std::string chain = SequenceChainFor(presentation_, *picture, deinterlacing_);
  if (chain.empty()) return false;
  if (sequence_->Built() && !sequence_->Fits(*picture, chain)) Drain();
  if (!sequence_->Built()) {
    const int error = sequence_->Build(*picture, chain, timeBase_, threads_);
    if (error < 0) {
      GiveUp(*sequence_, sequenceGivenUp_, error);
      return false;
    }
    deinterlacing_ = true;
    finished_ = false;
  }
  // Should the graph fail on it, the picture is still there to go on without it.
  const int error = sequence_->Push(picture);
  if (error < 0) {
    GiveUp(*sequence_, sequenceGivenUp_, error);
    return false;
  }
  av_frame_unref(picture);
  active_ = true;
  return true;
}

void PictureTransform::Finish() {
  if (sequence_->Built() && !finished_) sequence_->Close();
  finished_ = true;
}

int PictureTransform::Take(AVFrame* out) {
  av_frame_unref(out);
  if (!pending_.empty()) {
    AVFrame* picture = pending_.front();
    pending_.pop_front();
    av_frame_move_ref(out, picture);
    av_frame_free(&picture);
    return 0;
  }
  if (!sequence_->Built()) return finished_ ? AVERROR_EOF : AVERROR(EAGAIN);
  const int result = sequence_->Pull(out);
  if (result >= 0) {
    sequenceChain_ = sequence_->Chain();
    return 0;
  }
  // A closed graph that asks for more has nothing more to give.
  if (result == AVERROR(EAGAIN)) return finished_ ? AVERROR_EOF : result;
  if (result == AVERROR_EOF) return result;
  GiveUp(*sequence_, sequenceGivenUp_, result);
  return result;
}

std::string PictureTransform::PresentChainFor(const AVFrame& picture) const {
  return pictureGivenUp_ ? "" : PictureChainFor(presentation_, picture);
}

bool PictureTransform::Present(AVFrame* picture, AVFrame* out) {
  const std::string chain = PresentChainFor(*picture);
  if (chain.empty()) return false;
  if (RangeOf(*picture, presentation_) != DynamicRange::Standard) {
    // Tone mapping needs the coding the stream states even where the picture does not.
    if (picture->color_trc == AVCOL_TRC_UNSPECIFIED) {
      picture->color_trc = presentation_.range == DynamicRange::Pq ? AVCOL_TRC_SMPTE2084 : AVCOL_TRC_ARIB_STD_B67;
    }
    if (picture->color_primaries == AVCOL_PRI_UNSPECIFIED) picture->color_primaries = AVCOL_PRI_BT2020;
    if (picture->colorspace == AVCOL_SPC_UNSPECIFIED) picture->colorspace = AVCOL_SPC_BT2020_NCL;
    if (picture->color_range == AVCOL_RANGE_UNSPECIFIED) picture->color_range = AVCOL_RANGE_MPEG;
  }
  if (picture->colorspace == AVCOL_SPC_UNSPECIFIED && IsYuv(*picture)) {
    // An untagged picture's colours are guessed from its size; the guess is made on the
    // picture as stored, before it is widened, as players make it.
    picture->colorspace = CodingOf(*picture).matrix == SWS_CS_ITU709 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
  }
  if (!picture_->Fits(*picture, chain)) {
    const int error = picture_->Build(*picture, chain, timeBase_, threads_);
    if (error < 0) {
      GiveUp(*picture_, pictureGivenUp_, error);
      return false;
    }
  }
  av_frame_unref(out);
  int error = picture_->Push(picture);
  if (error >= 0) error = picture_->Pull(out);
  if (error < 0) {
    av_frame_unref(out);
    GiveUp(*picture_, pictureGivenUp_, error);
    return false;
  }
  return true;
}

}  // namespace video
