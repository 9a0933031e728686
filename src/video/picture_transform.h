// The step between the decoder and everything that shows or writes a picture: it turns
// pictures into what a player shows. A stream's display matrix turns and mirrors them,
// anamorphic pixels are made square, HDR (PQ or HLG) is tone-mapped to SDR BT.709 and
// interlaced pictures are deinterlaced. A picture that needs none of it never meets it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "video/presentation.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

struct AVFilterGraph;
struct AVFilterContext;
struct AVFormatContext;
struct AVStream;

namespace video {

// The presentation the stream's display matrix, sample aspect (the container's, else the
// codec's), transfer and field order ask for.
Presentation PresentationOf(const AVFormatContext& container, const AVStream& stream);

// The libavfilter chain that turns this decoded picture into its shown form under
// presentation; empty when the picture is shown as stored. `deinterlacing` keeps the
// deinterlacer in the chain for pictures that are not interlaced themselves (it leaves them as
// they are), so a stream that mixes the two goes through one chain.
std::string FilterChainFor(const Presentation& presentation, const AVFrame& picture, bool deinterlacing);

// Runs decoded pictures through a libavfilter graph built from FilterChainFor when the first
// picture that needs it arrives, and hands out the pictures in their shown form, one per
// picture put in, in the same order, each with the time it went in with. The graph is built
// again when the pictures change shape.
class PictureTransform {
 public:
  PictureTransform() = default;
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

  // True from the first picture that went into a graph until Reset or Start.
  bool Active() const { return active_; }

  // Offers the next decoded picture, its pts its time in the stream's units. Returns false when
  // it is shown as stored and no graph is running, and the caller keeps it as it is; true when
  // the transform took it (picture is left empty). A graph that cannot be built or run is
  // given up for the rest of the stream (FailureText says why): pictures are shown as stored.
  bool Put(AVFrame* picture);
  // Tells the graph that no picture follows, so the ones it holds back come out.
  void Finish();
  // The next picture in its shown form, its pts in the stream's units: 0, AVERROR(EAGAIN) until
  // more pictures are put, AVERROR_EOF once every picture is out after Finish. Any other error
  // gives the graph up as Put does (the pictures in it are lost).
  int Take(AVFrame* out);

  // The chain of the graph last built; empty while none has been.
  const std::string& Chain() const { return chain_; }
  // Why the graph was given up; empty while it was not.
  const std::string& FailureText() const { return failure_; }

 private:
  bool Build(const AVFrame& picture, const std::string& chain);
  void FreeGraph();
  void Drain();
  void GiveUp(const std::string& what, int error);
  void ClearPending();

  Presentation presentation_;
  AVRational timeBase_{1, 1};
  int threads_ = 1;

  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  AVRational sinkTimeBase_{1, 1};
  bool active_ = false;
  bool finished_ = false;
  bool deinterlacing_ = false;
  bool givenUp_ = false;
  std::string chain_;
  std::string failure_;
  // Shape the running graph was built for.
  int width_ = 0;
  int height_ = 0;
  int format_ = -1;
  // Pictures a replaced graph still had to give, handed out before the new graph's.
  std::deque<AVFrame*> pending_;
};

}  // namespace video
