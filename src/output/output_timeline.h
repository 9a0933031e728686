// The animation as it is written: which included frame of the strip shows when, and for how
// long, once the timing edits are applied. Generation writes this list and the output window's
// preview plays it, so the two cannot disagree.
//
// Each included entry, in strip order, lasts the delay times its Hold (more than 1 after
// "Remove still frames" gave it the time of the frames it dropped). Then, in this order: the
// list is reversed; played forwards then backwards (ping-pong); sped up or slowed down with
// the rounding carried (ChangeSpeed); after a speed-up, frames shorter than 2 hundredths are
// joined to the ones after them (browsers show shorter GIF delays as 10 hundredths), but never
// to more than the shortest delay the frames had before, so a delay the user chose stays.
#pragma once

#include <cstdint>

#include "output/frame_edits.h"
#include "output/frame_list.h"

namespace output {

// The timing edits of an animation.
struct TimingEdits {
  bool Reverse = false;
  bool PingPong = false;
  double Speed = 1;  // kMinSpeed..kMaxSpeed
  friend bool operator==(const TimingEdits&, const TimingEdits&) = default;
};

// The longest delay a GIF frame holds, in hundredths of a second (16 bits).
inline constexpr int kMaxFrameDelay = 65535;
// The shortest GIF delay browsers show as given, in hundredths of a second.
inline constexpr int kShortestShownDelay = 2;

// The animation of the included entries of frames with a delay of `delay` hundredths:
// TimedFrame::Frame is an entry's index in frames, Delay in hundredths (each at most
// kMaxFrameDelay). Throws std::invalid_argument for a speed SpeedValid refuses.
TimedFrames OutputTimeline(const FrameList& frames, std::uint32_t delay, const TimingEdits& edits);

// True when timeline is one frame per included entry of frames, in order, each lasting
// `delay`: what the animation is without any edit.
bool PlainTimeline(const TimedFrames& timeline, const FrameList& frames, std::uint32_t delay);

}  // namespace output
