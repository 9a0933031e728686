// Delays that play pictures taken at a steady rate in real time, so an animation lasts as
// long as the stretch of video it shows.
#pragma once

#include <cstdint>
#include <vector>

namespace output {

// The fastest rate at which every picture can still show for a GIF's shortest delay.
inline constexpr double kMostRealTimeRate = 50;

// How many pictures a stretch of `seconds` gives at imagesPerSecond, as the frame stepping
// takes them from a clip with a picture at every sampling time: one at the start and one
// every 1 / imagesPerSecond up to and including the end. At least 1.
std::int64_t PicturesInStretch(double seconds, double imagesPerSecond);

// The delays, in units of 1 / unitsPerSecond s, of `count` pictures taken 1 / imagesPerSecond
// apart that together last totalSeconds: picture k shows from k / imagesPerSecond, the last
// until totalSeconds (or, should that come first, for no time at all). Ends are rounded up
// with the rounding carried (15 a second in hundredths: 7, 7, 6, 7, 7, 6 ...), so a picture
// shows at its own time or less than a unit later. A delay under minimumDelay is raised to it
// (browsers play GIF delays of 0 and 1 as 10) and what that adds is taken back from the next
// pictures that can spare it, or for a short last picture from the ones before it, so the
// total stays within one unit of totalSeconds whenever the pictures have the room; above
// unitsPerSecond / minimumDelay pictures a second they have not, and the total grows.
// Pass count / imagesPerSecond as totalSeconds to show every picture for the same time.
// Empty for count 0 or less. Throws std::invalid_argument for a rate or unit that is not
// positive and finite, a negative minimumDelay or a delay beyond an int.
std::vector<int> RealTimeDelays(std::int64_t count, double imagesPerSecond, double totalSeconds,
                                int unitsPerSecond = 100, int minimumDelay = 2);

}  // namespace output
