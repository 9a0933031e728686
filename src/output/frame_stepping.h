// The seek and frame stepping shared by extraction and generation, so that the k-th picture
// kept by generation is entry k of the FrameList the extraction built.
//
// The promise: for a stretch [start, end] at N images per second, the pictures come from
// source pictures whose times lie in [start, end]; the first is the first source picture at or
// after start, and they follow one per 1/N seconds of video, by the pictures' own times (so
// fractional and variable frame rates step right). Pictures of the pre-roll (up to 5 s before
// start) and past the end are kept too, excluded, for the strip to add back.
#pragma once

#include <cstdint>

#include "output/frame_source.h"
#include "platform/timing.h"

namespace output {

// Values fixed at the start of an extraction or a generation.
struct SteppingPlan {
  double RangeSeconds = 0;          // RangeEnd / 1e6 - RangeStart / 1e6
  std::int32_t RangeFrameCount = 0; // round(FrameRate * RangeSeconds), halves to even
  float SampleStep = 1.0f;          // FrameRate / IPS in single precision, at least 1.0
  double PrerollSeconds = 0;        // 5, or the exact start in seconds when the stretch starts before 5 s
  platform::Microseconds SeekTarget = 0;  // RangeStart - PrerollSeconds: where counting starts
  platform::Microseconds RangeStart = 0;
  platform::Microseconds RangeEnd = 0;
  double FrameRate = 1;             // the stream's exact frame rate (frames per second)
  double IPS = 0;                   // images per second; 0 or less keeps every picture
  std::int64_t Limit = 0;           // RangeFrameCount + round(FrameRate * PrerollSeconds) + 150: the
                                    // extraction stops at the first kept picture counted past it
};

// How much earlier than a time a picture's time may be and still count as reaching it, for a
// clip whose frames last frameDuration microseconds: times are rounded to whole microseconds,
// so a quarter of a frame, at most 1 ms. The first picture of a stretch starting at t is the
// first whose time reaches t; the preview shows the same one after a seek to t.
double ReachTolerance(double frameDuration);

// Computes the plan for a stretch; ips of 0 or less counts as "keep every frame".
SteppingPlan PlanStepping(platform::Microseconds rangeStart, platform::Microseconds rangeEnd, double frameRate,
                          double ips);

// SampleStep alone: frameRate / ips held as a float, at least 1.0.
float ComputeSampleStep(double frameRate, double ips);

// Decides, decoded picture by decoded picture, which pictures are counted, kept and included.
// The sampling times are start + n / IPS for whole n (negative ones in the pre-roll); the
// picture kept for a sampling time is the first at or after it. Pictures before SeekTarget
// are not counted. Without picture times the pictures are taken to follow each other at
// FrameRate from SeekTarget.
class StretchStepper {
 public:
  enum class Verdict { Before, Skip, Keep };

  explicit StretchStepper(const SteppingPlan& plan);

  // The verdict on the next decoded picture, shown at `time` (NoTimestamp when unknown).
  Verdict Next(platform::Microseconds time);
  // The time the last picture was taken to have.
  platform::Microseconds LastTime() const { return static_cast<platform::Microseconds>(lastTime_); }
  // Whether the last picture lies in the stretch, or before or after it.
  bool LastIncluded() const { return Includes(lastTime_); }
  bool LastBeforeStart() const { return lastTime_ < start_ - tolerance_; }
  bool LastPastEnd() const { return lastTime_ > end_ + tolerance_; }
  // Pictures counted so far (Before ones are not).
  std::int64_t Counted() const { return counted_; }

 private:
  bool Includes(double time) const;
  double Sample(std::int64_t n) const { return start_ + static_cast<double>(n) * spacing_; }

  double start_;
  double end_;
  double seekTarget_;
  double frameDuration_;
  double spacing_;       // microseconds between sampling times; 0 keeps every picture
  double tolerance_;     // for times rounded to whole microseconds
  std::int64_t next_;    // the next sampling time to fill
  std::int64_t counted_ = 0;
  double lastTime_ = 0;
};

// Puts a source at the start of a stretch and hands out its pictures: seeks to the key frame
// at or before the seek target (seeking further back while the source lands after it, or past
// its last picture) and decodes forward from there.
//
// A caller that needs no pictures of the pre-roll may start at the key frame at or before the
// stretch's start instead (Start::AtStretch): the StretchStepper of the same plan gives every
// picture from the start of the stretch on the same verdict either way, since its sampling
// times are counted from the start. Pictures without times are counted from where the reading
// begins, so when the first picture has none, or the source lands after the start, the
// reading starts at the seek target all the same.
class StretchReader {
 public:
  enum class Start { AtSeekTarget, AtStretch };

  StretchReader(FrameSource& source, const SteppingPlan& plan, Start start = Start::AtSeekTarget)
      : source_(source), plan_(plan), start_(start) {}
  // Decodes the next picture; false at the end of the stream or when decoding fails.
  bool Next();

 private:
  bool SeekAndDecode(platform::Microseconds target);
  // Whether a picture at `time` is at or before target (times are rounded to microseconds).
  bool LandedBy(platform::Microseconds time, platform::Microseconds target) const;

  FrameSource& source_;
  SteppingPlan plan_;
  Start start_;
  bool started_ = false;
};

}  // namespace output
