/*
 * Builds the animation as written from the frame list, and tests whether a timeline is the
 * unedited one. OutputTimeline applies holds, then reverse, ping-pong and speed in a fixed order.
 * PlainTimeline rebuilds the edit-free list as it walks the frames and compares entry by entry.
 */
#include "output/output_timeline.h"

#include <algorithm>
#include <stdexcept>

namespace output {

TimedFrames OutputTimeline(const FrameList& frames, std::uint32_t delay, const TimingEdits& edits) {
  if (!SpeedValid(edits.Speed)) throw std::invalid_argument("speed outside 0.25 to 4");
  // Delay 10 with Hold 3 gives 30; a Hold of 0 or less counts as 1.
  const std::int64_t each = std::min<std::int64_t>(delay, kMaxFrameDelay);
  TimedFrames timeline;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i].Included) continue;
    const std::int64_t lasts = each * std::max(frames[i].Hold, 1);
    timeline.push_back(TimedFrame{static_cast<std::int64_t>(i), static_cast<int>(std::min<std::int64_t>(lasts, kMaxFrameDelay))});
  }
  if (timeline.empty()) return timeline;
  if (edits.Reverse) timeline = Reverse(timeline);
  if (edits.PingPong) timeline = PingPong(timeline);
  if (edits.Speed != 1) {
    // The shortest delay is taken before ChangeSpeed, and the join threshold is min(2, shortest):
    // a shortest delay of 1 gives 1, and one of 10 gives 2.
    const int shortest = std::min_element(timeline.begin(), timeline.end(), [](const TimedFrame& a, const TimedFrame& b) {
                           return a.Delay < b.Delay;
                         })->Delay;
    timeline = ChangeSpeed(timeline, edits.Speed);
    if (edits.Speed > 1) timeline = JoinShortFrames(timeline, std::min(kShortestShownDelay, shortest));
    // Clamped again because slowing down can push delays past 65535.
    for (TimedFrame& frame : timeline) frame.Delay = std::min(frame.Delay, kMaxFrameDelay);
  }
  return timeline;
}

bool PlainTimeline(const TimedFrames& timeline, const FrameList& frames, std::uint32_t delay) {
  const std::int64_t each = std::min<std::int64_t>(delay, kMaxFrameDelay);
  std::size_t at = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i].Included) continue;
    // Compares against the clamped delay, as OutputTimeline computes it.
    if (at >= timeline.size() || timeline[at].Frame != static_cast<std::int64_t>(i) ||
        timeline[at].Delay != each)
      return false;
    ++at;
  }
  // This check rejects a timeline with extra entries.
  return at == timeline.size();
}

}  // namespace output
