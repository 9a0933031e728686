#include "output/frame_stepping.h"

namespace output {

float ComputeSampleStep(int clipFrameRate, double ips) {
  if (!(ips > 0)) return 1.0f;
  const float step = static_cast<float>(clipFrameRate / ips);
  return step < 1.0f ? 1.0f : step;
}

SteppingPlan PlanStepping(platform::Microseconds rangeStart, platform::Microseconds rangeEnd,
                          int clipFrameRate, double ips) {
  SteppingPlan plan;
  plan.RangeSeconds = static_cast<double>(rangeEnd) / 1e6 - static_cast<double>(rangeStart) / 1e6;
  plan.RangeFrameCount = static_cast<std::int32_t>(platform::RoundHalfEven(clipFrameRate * plan.RangeSeconds));
  plan.SampleStep = ComputeSampleStep(clipFrameRate, ips);
  const platform::Microseconds preroll = rangeStart - 5 * platform::kMicrosecondsPerSecond;
  if (preroll > 0) {
    plan.PrerollSeconds = 5;
    plan.SeekTarget = preroll;
  } else {
    plan.PrerollSeconds = platform::RoundHalfEven(static_cast<double>(rangeStart) / 1e6);
    plan.SeekTarget = 0;
  }
  return plan;
}

}  // namespace output
