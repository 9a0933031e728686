// The seek and frame stepping shared by extraction and generation, so that the k-th frame
// kept by generation is entry k of the FrameList the extraction built.
#pragma once

#include <cstdint>

#include "platform/timing.h"

namespace output {

// Values fixed at the start of an extraction or a generation.
struct SteppingPlan {
  double RangeSeconds = 0;          // RangeEnd / 1e6 - RangeStart / 1e6
  std::int32_t RangeFrameCount = 0; // round(ClipFrameRate * RangeSeconds), halves to even
  float SampleStep = 1.0f;          // ClipFrameRate / IPS in single precision, at least 1.0
  std::int64_t PrerollSeconds = 0;  // 5, or round(RangeStart in seconds) when the stretch starts before 5 s
  platform::Microseconds SeekTarget = 0;  // RangeStart - 5 s, or 0 when that is negative
};

// Computes the plan for a stretch; ips of 0 or less counts as "keep every frame".
SteppingPlan PlanStepping(platform::Microseconds rangeStart, platform::Microseconds rangeEnd,
                          int clipFrameRate, double ips);

// SampleStep alone: clipFrameRate / ips held as a float, at least 1.0.
float ComputeSampleStep(int clipFrameRate, double ips);

// Decides, decoded frame by decoded frame, which frames are kept: frame n is kept once
// threshold (which grows by one per decoded frame) reaches n * SampleStep. threshold is
// accumulated in single precision on purpose, as the original stepping did; the product is
// taken exactly (a float times a frame number fits a double's mantissa), so the comparison
// never depends on an intermediate rounding.
class FrameStepper {
 public:
  explicit FrameStepper(float sampleStep) : sampleStep_(sampleStep), threshold_(sampleStep) {}

  // True when the next decoded frame is one to keep.
  bool NextIsKept() const { return static_cast<double>(n_) * sampleStep_ <= threshold_; }
  // Records a decoded frame that was skipped.
  void Skipped() { threshold_ += 1.0f; }
  // Records a decoded frame that was kept.
  void Kept() {
    threshold_ += 1.0f;
    ++n_;
  }

 private:
  float sampleStep_;
  float threshold_;
  std::int64_t n_ = 1;
};

}  // namespace output
