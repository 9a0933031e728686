/*
 * Carries out the edits on lists of timed frames and measures how different two pictures look. The
 * speed change feeds exact end times through CarriedRounding, so delays come from differences of
 * rounded ends. The join and still-frame passes fold a frame's delay into the last kept frame, so
 * the total time never changes. PictureDifference scans the pictures in bands of kDifferenceBlock
 * rows and keeps the worst block mean.
 */
#include "output/frame_edits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "platform/timing.h"

namespace output {

std::int64_t TotalDelay(const TimedFrames& frames) {
  std::int64_t total = 0;
  for (const TimedFrame& frame : frames) total += frame.Delay;
  return total;
}

// Up mode subtracts a millionth before ceil, so 6.0000001 counts as 6 and not 7. Nearest example:
// ends 3.5 then 7 round to 4 and 7, giving delays 4 and 3.
std::int64_t CarriedRounding::DelayUntil(double end) {
  const std::int64_t rounded =
      mode_ == Mode::Nearest ? platform::RoundHalfEven(end) : static_cast<std::int64_t>(std::ceil(end - 1e-6));
  const std::int64_t delay = rounded - end_;
  end_ = rounded;
  return delay;
}

bool SpeedValid(double speed) { return speed >= kMinSpeed && speed <= kMaxSpeed; }

// Example: delays 10, 10, 10 at speed 3 give exact ends 3.33, 6.67, 10; these round to 3, 7, 10,
// so the delays are 3, 4, 3 and the total stays 10.
TimedFrames ChangeSpeed(const TimedFrames& frames, double speed) {
  if (!SpeedValid(speed)) throw std::invalid_argument("speed outside 0.25 to 4");
  TimedFrames result;
  result.reserve(frames.size());
  std::int64_t oldEnd = 0;
  CarriedRounding rounding;
  for (const TimedFrame& frame : frames) {
    oldEnd += frame.Delay;
    // Ends up to 2^53 divide exactly enough in a double; delays are far smaller.
    const std::int64_t delay = rounding.DelayUntil(static_cast<double>(oldEnd) / speed);
    // At speed 0.25 each delay grows fourfold, so a long delay can pass what an int holds.
    if (delay > std::numeric_limits<int>::max()) throw std::invalid_argument("a delay is too long to slow down");
    result.push_back(TimedFrame{frame.Frame, static_cast<int>(delay)});
  }
  return result;
}

TimedFrames Reverse(const TimedFrames& frames) { return TimedFrames(frames.rbegin(), frames.rend()); }

TimedFrames PingPong(const TimedFrames& frames) {
  TimedFrames result = frames;
  // With fewer than three frames there is no inner frame to play back.
  if (frames.size() < 3) return result;
  // rbegin()+1 skips the last frame and rend()-1 stops before the first: 0,1,2,3 becomes
  // 0,1,2,3,2,1.
  result.insert(result.end(), frames.rbegin() + 1, frames.rend() - 1);
  return result;
}

TimedFrames JoinShortFrames(const TimedFrames& frames, int minimumDelay) {
  TimedFrames result;
  for (const TimedFrame& frame : frames) {
    // Example with minimumDelay 2: delays 1, 1, 5 become 2, 5, because the first frame takes the
    // second and is then long enough.
    if (!result.empty() && result.back().Delay < minimumDelay) {
      result.back().Delay += frame.Delay;
    } else {
      result.push_back(frame);
    }
  }
  // A lone frame stays short, since there is no earlier frame to take its time.
  if (result.size() >= 2 && result.back().Delay < minimumDelay) {
    const int rest = result.back().Delay;
    result.pop_back();
    result.back().Delay += rest;
  }
  return result;
}

TimedFrames RemoveStillFrames(const TimedFrames& frames,
                              const std::function<double(std::int64_t kept, std::int64_t next)>& difference,
                              double threshold) {
  TimedFrames result;
  for (const TimedFrame& frame : frames) {
    // Compares with result.back(), the last frame kept, not the frame just before in the input.
    if (!result.empty() && difference(result.back().Frame, frame.Frame) <= threshold) {
      result.back().Delay += frame.Delay;
    } else {
      result.push_back(frame);
    }
  }
  return result;
}

namespace {

// Blue, green, red of pixel x of a row of `picture`, whatever its depth.
struct RowReader {
  const platform::Picture& picture;
  // A depth of one byte is read through pixel() for its colour; the other depths read blue, green
  // and red from the first three bytes.
  int step = picture.bytesPerPixel();
  void Read(int x, int y, const std::uint8_t* row, int (&bgr)[3]) const {
    if (step == 1) {
      const platform::Rgb colour = picture.pixel(x, y);
      bgr[0] = colour.b;
      bgr[1] = colour.g;
      bgr[2] = colour.r;
      return;
    }
    const std::uint8_t* pixel = row + x * step;
    bgr[0] = pixel[0];
    bgr[1] = pixel[1];
    bgr[2] = pixel[2];
  }
};

}  // namespace

double PictureDifference(const platform::Picture& a, const platform::Picture& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 100.0;
  if (a.empty()) return 0.0;
  // Rounds up, so a width of 40 gives three blocks of 16, 16 and 8 pixels.
  const int blocksAcross = (a.width() + kDifferenceBlock - 1) / kDifferenceBlock;
  // Per block of the current band of rows: the sum of absolute channel differences.
  std::vector<std::int64_t> sums(static_cast<std::size_t>(blocksAcross));
  const RowReader readA{a};
  const RowReader readB{b};
  double largest = 0;
  for (int bandTop = 0; bandTop < a.height(); bandTop += kDifferenceBlock) {
    const int bandHeight = std::min(kDifferenceBlock, a.height() - bandTop);
    // Each band starts fresh, so the sums hold only this band's rows.
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = bandTop; y < bandTop + bandHeight; ++y) {
      const std::uint8_t* rowA = a.row(y);
      const std::uint8_t* rowB = b.row(y);
      for (int x = 0; x < a.width(); ++x) {
        int pa[3];
        int pb[3];
        readA.Read(x, y, rowA, pa);
        readB.Read(x, y, rowB, pb);
        sums[static_cast<std::size_t>(x / kDifferenceBlock)] +=
            std::abs(pa[0] - pb[0]) + std::abs(pa[1] - pb[1]) + std::abs(pa[2] - pb[2]);
      }
    }
    for (int block = 0; block < blocksAcross; ++block) {
      const int blockWidth = std::min(kDifferenceBlock, a.width() - block * kDifferenceBlock);
      // Channel values summed over the block's pixels and three channels.
      const double values = 3.0 * blockWidth * bandHeight;
      // Dividing by the true block size keeps the narrower edge blocks on the same scale as full
      // ones.
      largest = std::max(largest, static_cast<double>(sums[static_cast<std::size_t>(block)]) / values);
    }
  }
  return largest * 100.0 / 255.0;
}

}  // namespace output
