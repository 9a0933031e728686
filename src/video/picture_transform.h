// The step between the decoder and everything that shows or writes a picture: it turns
// pictures into what a player shows. Interlaced pictures are deinterlaced, HDR (PQ or HLG) is
// tone-mapped to SDR BT.709 and anamorphic pixels are made square, by libavfilter; the turn and
// mirror of the stream's display matrix come last, on the RGB picture (TurnPicture), so the
// colour samples of subsampled pictures stay where their coding puts them. A picture that needs
// none of it never meets it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "video/presentation.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

struct AVFormatContext;
struct AVStream;

namespace video {

// The presentation the stream's display matrix, sample aspect (the container's, else the
// codec's), transfer and field order ask for.
Presentation PresentationOf(const AVFormatContext& container, const AVStream& stream);

// The libavfilter chains that bring a decoded picture towards its shown form, in two parts: the
// one that needs the pictures in sequence (deinterlacing, which looks at the pictures before and
// after), and the one each picture needs alone (tone mapping, square pixels). Empty when there
// is nothing to do. `deinterlacing` keeps the deinterlacer for pictures that are not
// interlaced themselves (it leaves them as they are), so a stream that mixes the two goes
// through one chain.
std::string SequenceChainFor(const Presentation& presentation, const AVFrame& picture, bool deinterlacing);
std::string PictureChainFor(const Presentation& presentation, const AVFrame& picture);

class FilterGraph;

// Runs decoded pictures through those chains. The sequence part takes every decoded picture from
// the first that needs it and hands them out one per picture put in, in the same order, each
// with the time it went in with (Put, Take, Finish). The picture part is applied by Present, to
// the pictures that are wanted in their shown form only. Graphs are built when the first picture
// needs them and again when the pictures change shape.
class PictureTransform {
 public:
  PictureTransform();
  ~PictureTransform();
  PictureTransform(const PictureTransform&) = delete;
  PictureTransform& operator=(const PictureTransform&) = delete;

  // Drops every picture in flight and takes the presentation of the stream to come, whose
  // pictures carry times in timeBase.
  void Start(const Presentation& presentation, AVRational timeBase);
  // Drops every picture in flight (after a seek); the stream and its presentation stay.
  void Reset();
  // Filter threads of graphs built from now on: 1 filters on the calling thread.
  void SetThreads(int threads);

  // True from the first picture that went into the sequence graph until Reset or Start.
  bool Active() const { return active_; }

  // Offers the next decoded picture, its pts its time in the stream's units. Returns false when
  // the sequence part has nothing to do with it and is not running, and the caller keeps it as
  // it is; true when the transform took it (picture is left empty). A graph that cannot be
  // built or run is given up for the rest of the stream (FailureText says why), and pictures
  // go on as if it had nothing to do.
  bool Put(AVFrame* picture);
  // Tells the sequence graph that no picture follows, so the ones it holds back come out.
  void Finish();
  // The next picture out of the sequence part, its pts in the stream's units: 0, AVERROR(EAGAIN)
  // until more pictures are put, AVERROR_EOF once every picture is out after Finish. Any other
  // error gives the graph up (the pictures in it are lost).
  int Take(AVFrame* out);
  // The chain the last picture Take gave came through.
  const std::string& SequenceChain() const { return sequenceChain_; }

  // Puts a picture (as decoded, or as Take gave it) into its shown form in out; false when it is
  // shown as it is (out untouched). The picture's colour tags may be completed on the way.
  bool Present(AVFrame* picture, AVFrame* out);
  // The chain Present runs picture through; empty when it has nothing to do.
  std::string PresentChainFor(const AVFrame& picture) const;

  // Why a graph was given up; empty while none was.
  const std::string& FailureText() const { return failure_; }

 private:
  void Drain();
  void GiveUp(FilterGraph& graph, bool& givenUp, int error);
  void ClearPending();

  Presentation presentation_;
  AVRational timeBase_{1, 1};
  int threads_ = 1;

  std::unique_ptr<FilterGraph> sequence_;
  std::unique_ptr<FilterGraph> picture_;
  bool active_ = false;
  bool finished_ = false;
  bool deinterlacing_ = false;
  bool sequenceGivenUp_ = false;
  bool pictureGivenUp_ = false;
  std::string sequenceChain_;
  std::string failure_;
  // Pictures a replaced sequence graph still had to give, handed out before the new graph's.
  std::deque<AVFrame*> pending_;
};

}  // namespace video
