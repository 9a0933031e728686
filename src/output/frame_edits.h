// Edits of the list of output frames that change which picture shows when and for how long:
// speed, reverse, ping-pong, removing still frames and joining frames too short to show.
// Each is a pure function of the list; the pictures themselves are not touched.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/picture.h"

namespace output {

// One output frame: which picture it shows (an index into the caller's own list of pictures)
// and for how long, in the caller's unit (hundredths of a second for a GIF, milliseconds
// elsewhere). Delays are never negative.
struct TimedFrame {
  std::int64_t Frame = 0;
  int Delay = 0;
  friend bool operator==(const TimedFrame&, const TimedFrame&) = default;
};
using TimedFrames = std::vector<TimedFrame>;

// Sum of the delays.
std::int64_t TotalDelay(const TimedFrames& frames);

// Whole-unit delays from exact end times with the rounding carried: each delay is the
// difference of the frame's rounded end and the rounded end before it, so the error never
// piles up; every end is within one unit of its exact time and no delay is off by more than
// one. Nearest rounds halves to the even neighbour; Up rounds every fraction up, so a
// picture never shows before its own time (an end within a millionth of a unit of a whole
// one counts as that whole one: exact ends such as 3 * 100 / 15 come out of floating point
// a hair above it).
class CarriedRounding {
 public:
  enum class Mode { Nearest, Up };
  explicit CarriedRounding(Mode mode = Mode::Nearest) : mode_(mode) {}
  // The delay of the next frame, which ends `end` units after the first frame starts.
  std::int64_t DelayUntil(double end);
  // The rounded end of the last frame given.
  std::int64_t End() const { return end_; }

 private:
  Mode mode_;
  std::int64_t end_ = 0;
};

// The speeds the speed control takes.
inline constexpr double kMinSpeed = 0.25;
inline constexpr double kMaxSpeed = 4.0;
// True for a speed within kMinSpeed..kMaxSpeed.
bool SpeedValid(double speed);

// Plays `speed` times as fast: the time at which frame i ends becomes its old end time divided
// by speed, rounded to the unit (halves to even), and each delay is the difference of two such
// ends. The rounding is so carried on instead of piling up: the whole lasts its old total
// divided by speed, rounded, and no frame is off by more than one unit. Delays may become 0 at
// high speeds; JoinShortFrames makes them showable. Throws std::invalid_argument for a speed
// SpeedValid refuses.
TimedFrames ChangeSpeed(const TimedFrames& frames, double speed);

// The frames in the opposite order, each with its own delay.
TimedFrames Reverse(const TimedFrames& frames);

// Forwards, then backwards without showing either end twice in a row: frames 0..N-1 followed
// by N-2..1, so N frames become 2N - 2 (one or two frames stay as they are). Every frame keeps
// its own delay, so the whole lasts the forward run plus its inner frames once more.
TimedFrames PingPong(const TimedFrames& frames);

// Makes every frame last at least minimumDelay: a frame shorter than that takes the frames
// after it (their pictures are dropped, their delays added to it) until it lasts long enough;
// a short rest at the end is added to the frame before it. The total stays the same. For GIFs:
// browsers show a delay under 2 hundredths as 10 hundredths, so a sped-up GIF would play slower.
TimedFrames JoinShortFrames(const TimedFrames& frames, int minimumDelay);

// "Remove still frames": drops each frame nearly equal to the last frame kept before it,
// adding its delay to that frame, so the timing stays. difference(a, b) compares the
// pictures of two Frame values on the scale of PictureDifference (0 = equal, 100 = as
// different as can be); a frame is dropped when it is at or below threshold. Comparing with
// the last kept frame rather than the one just before means a slow drift still shows, a step
// each time it has grown past the threshold. The first frame is always kept.
TimedFrames RemoveStillFrames(const TimedFrames& frames,
                              const std::function<double(std::int64_t kept, std::int64_t next)>& difference,
                              double threshold);

// The threshold "Remove still frames" uses unless told otherwise: above what lossy video makes
// of a still scene (repeats of an H.264 picture differ by about 0.1 to 1.1, with heavy film
// grain up to 1.7) and far below a small object moving (a 16 x 16 block half covered by a
// new shape differs by tens).
inline constexpr double kDefaultStillThreshold = 2.0;

// How different two pictures look, 0..100: the pictures are cut into blocks of
// kDifferenceBlock x kDifferenceBlock pixels (smaller at the right and bottom edges); in each
// block the mean over its pixels of the absolute difference of red, green and blue (averaged
// over the three) is taken; the largest block mean, as a percentage of 255, is the difference.
// Taking the largest block rather than the mean of the whole picture lets a small moving
// object count fully, while a block's mean still evens out single noisy pixels. Pictures of
// depth 8, 24 or 32; pictures of different sizes differ by 100.
inline constexpr int kDifferenceBlock = 16;
double PictureDifference(const platform::Picture& a, const platform::Picture& b);

}  // namespace output
