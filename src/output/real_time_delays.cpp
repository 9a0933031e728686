#include "output/real_time_delays.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "output/frame_edits.h"

namespace output {

std::int64_t PicturesInStretch(double seconds, double imagesPerSecond) {
  if (!(seconds > 0) || !(imagesPerSecond > 0)) return 1;
  // A stretch whose end falls on a sampling time, computed a hair short, still takes it.
  return static_cast<std::int64_t>(std::floor(seconds * imagesPerSecond + 1e-9)) + 1;
}

std::vector<int> RealTimeDelays(std::int64_t count, double imagesPerSecond, double totalSeconds, int unitsPerSecond,
                                int minimumDelay) {
  if (!(imagesPerSecond > 0) || !std::isfinite(imagesPerSecond)) throw std::invalid_argument("the rate is not positive");
  if (unitsPerSecond <= 0) throw std::invalid_argument("the delay unit is not positive");
  if (minimumDelay < 0) throw std::invalid_argument("the shortest delay is negative");
  if (!std::isfinite(totalSeconds)) throw std::invalid_argument("the length is not finite");
  std::vector<int> delays;
  if (count <= 0) return delays;
  delays.reserve(static_cast<std::size_t>(count));

  const double unitsApart = unitsPerSecond / imagesPerSecond;
  const double lastStart = static_cast<double>(count - 1) * unitsApart;
  const double lastEnd = std::max(totalSeconds * unitsPerSecond, lastStart);
  CarriedRounding rounding(CarriedRounding::Mode::Up);
  for (std::int64_t k = 0; k < count; ++k) {
    const double end = k + 1 < count ? static_cast<double>(k + 1) * unitsApart : lastEnd;
    const std::int64_t delay = rounding.DelayUntil(end);
    if (delay > std::numeric_limits<int>::max()) throw std::invalid_argument("a delay is too long");
    delays.push_back(static_cast<int>(delay));
  }

  // Raising a short delay runs the animation late by the raise: the next pictures with
  // delays to spare give it back, so the pictures after them are on time again.
  std::int64_t late = 0;
  for (int& delay : delays) {
    if (delay < minimumDelay) {
      late += minimumDelay - delay;
      delay = minimumDelay;
    } else if (late > 0) {
      const std::int64_t given = std::min<std::int64_t>(late, delay - minimumDelay);
      delay -= static_cast<int>(given);
      late -= given;
    }
  }
  // What the end still owes comes from the pictures before it, the last first.
  for (auto it = delays.rbegin(); late > 0 && it != delays.rend(); ++it) {
    const std::int64_t given = std::min<std::int64_t>(late, *it - minimumDelay);
    if (given <= 0) continue;
    *it -= static_cast<int>(given);
    late -= given;
  }
  return delays;
}

}  // namespace output
