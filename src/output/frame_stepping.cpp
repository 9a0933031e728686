#include "output/frame_stepping.h"

#include <algorithm>
#include <cmath>

namespace output {

using platform::Microseconds;

double ReachTolerance(double frameDuration) { return std::min(1000.0, std::max(frameDuration, 0.0) / 4); }

float ComputeSampleStep(double frameRate, double ips) {
  if (!(ips > 0)) return 1.0f;
  const float step = static_cast<float>(frameRate / ips);
  return step < 1.0f ? 1.0f : step;
}

SteppingPlan PlanStepping(Microseconds rangeStart, Microseconds rangeEnd, double frameRate, double ips) {
  SteppingPlan plan;
  plan.FrameRate = frameRate > 0 ? frameRate : 1.0;
  plan.IPS = ips;
  plan.RangeStart = rangeStart;
  plan.RangeEnd = rangeEnd;
  plan.RangeSeconds = static_cast<double>(rangeEnd) / 1e6 - static_cast<double>(rangeStart) / 1e6;
  plan.RangeFrameCount = static_cast<std::int32_t>(platform::RoundHalfEven(plan.FrameRate * plan.RangeSeconds));
  plan.SampleStep = ComputeSampleStep(plan.FrameRate, ips);
  const Microseconds preroll = std::clamp<Microseconds>(rangeStart, 0, 5 * platform::kMicrosecondsPerSecond);
  plan.PrerollSeconds = static_cast<double>(preroll) / 1e6;
  plan.SeekTarget = rangeStart - preroll;
  plan.Limit = plan.RangeFrameCount + platform::RoundHalfEven(plan.FrameRate * plan.PrerollSeconds) + 150;
  return plan;
}

StretchStepper::StretchStepper(const SteppingPlan& plan)
    : start_(static_cast<double>(plan.RangeStart)),
      end_(static_cast<double>(plan.RangeEnd)),
      seekTarget_(static_cast<double>(plan.SeekTarget)),
      frameDuration_(1e6 / plan.FrameRate),
      spacing_(plan.IPS > 0 && plan.IPS < plan.FrameRate ? 1e6 / plan.IPS : 0.0),
      tolerance_(ReachTolerance(frameDuration_)) {
  // The first sampling time at or after the seek target.
  next_ = spacing_ > 0 ? -static_cast<std::int64_t>(std::floor((start_ - seekTarget_ + tolerance_) / spacing_)) : 0;
}

bool StretchStepper::Includes(double time) const { return time >= start_ - tolerance_ && time <= end_ + tolerance_; }

StretchStepper::Verdict StretchStepper::Next(Microseconds time) {
  double t;
  if (time == platform::NoTimestamp) {
    t = seekTarget_ + static_cast<double>(counted_) * frameDuration_;
  } else {
    t = static_cast<double>(time);
    if (t < seekTarget_ - tolerance_) return Verdict::Before;
  }
  ++counted_;
  lastTime_ = t;
  if (spacing_ == 0) return Verdict::Keep;
  if (t + tolerance_ < Sample(next_)) return Verdict::Skip;
  // One picture per sampling time: the times this picture already passed are filled by it.
  while (Sample(next_) <= t + tolerance_) ++next_;
  return Verdict::Keep;
}

bool StretchReader::Next() {
  if (started_) return source_.DecodeNextFrame();
  started_ = true;
  if (start_ == Start::AtStretch && plan_.RangeStart > plan_.SeekTarget) {
    // Where the source cannot seek there, or lands after the start (no key frame before it
    // that it can find), the pre-roll's start is looked for as usual.
    if (source_.SeekAtOrBefore(plan_.RangeStart) && source_.DecodeNextFrame()) {
      const Microseconds time = source_.FrameTime();
      if (time != platform::NoTimestamp && LandedBy(time, plan_.RangeStart)) return true;
    }
  }
  return SeekAndDecode(plan_.SeekTarget);
}

bool StretchReader::LandedBy(Microseconds time, Microseconds target) const {
  return time <= target + static_cast<Microseconds>(ReachTolerance(1e6 / plan_.FrameRate));
}

bool StretchReader::SeekAndDecode(Microseconds target) {
  Microseconds back = 0;
  for (;;) {
    const Microseconds at = std::max<Microseconds>(target - back, 0);
    source_.Seek(at);
    const bool decoded = source_.DecodeNextFrame();
    if (at <= 0) return decoded;
    if (decoded) {
      const Microseconds time = source_.FrameTime();
      // A source without picture times is taken at its word, as it always was.
      if (time == platform::NoTimestamp || LandedBy(time, target)) return true;
    }
    // The source went to a key frame after the target, or found none after it: look further back.
    back = back == 0 ? 5 * platform::kMicrosecondsPerSecond : back * 2;
  }
}

}  // namespace output
