/*
 * Reads the fit search's sample in one pass over the stretch, stepping the way generation steps at
 * the plan's highest rate. Only included pictures are counted. Each counted picture whose index
 * falls inside a run chosen by SampleRuns is made at the largest size.
 */
#include "output/fit_sample.h"

#include <utility>

#include "output/frame_stepping.h"
#include "output/picture_ops.h"
#include "output/real_time_delays.h"

namespace output {

FitSample CollectFitSample(FrameSource& source, const FitSampleSource& from, const FitPlan& plan,
                           const std::function<bool()>& cancelled, int runs, int runLength) {
  FitSample sample;
  sample.imagesPerSecond = plan.HighestRate();
  sample.stretchSeconds = static_cast<double>(from.end - from.start) / 1e6;
  // taken holds inclusive index ranges, e.g. {0, 5} and {47, 52}; read keeps one picture list per
  // range, in the same order.
  const auto taken = SampleRuns(PicturesInStretch(sample.stretchSeconds, sample.imagesPerSecond), runs, runLength);
  std::vector<std::vector<platform::Picture>> read(taken.size());
  const FrameLook look{plan.LargestSize().width, plan.LargestSize().height, from.filter, from.effect};

  const SteppingPlan stepping = PlanStepping(from.start, from.end, from.clipRate, sample.imagesPerSecond);
  StretchReader reader(source, stepping,
                       from.fromStretch ? StretchReader::Start::AtStretch : StretchReader::Start::AtSeekTarget);
  StretchStepper stepper(stepping);
  std::int64_t index = 0;
  std::size_t run = 0;
  platform::Picture frame;
  while (run < taken.size() && reader.Next()) {
    if (cancelled && cancelled()) break;
    const StretchStepper::Verdict verdict = stepper.Next(source.FrameTime());
    // The first picture past the stretch ends the pass, so runs not yet reached stay empty.
    if (stepper.LastPastEnd()) break;
    if (verdict != StretchStepper::Verdict::Keep || !stepper.LastIncluded()) continue;
    while (run < taken.size() && index > taken[run].second) ++run;
    // With runs {0, 5} and {47, 52}, index 10 lies between them: it is counted but not read.
    if (run < taken.size() && index >= taken[run].first && source.CopyFrameTo(frame))
      read[run].push_back(PrepareFrame(frame, look));
    ++index;
  }
  // Empty runs are dropped, so the sample may hold fewer runs than asked.
  for (std::vector<platform::Picture>& pictures : read)
    if (!pictures.empty()) sample.runs.push_back(std::move(pictures));
  return sample;
}

}  // namespace output
