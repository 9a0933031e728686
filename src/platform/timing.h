// Time and rounding conventions shared by the whole engine.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

// Times are signed 64-bit microseconds everywhere.
using Microseconds = std::int64_t;

// A picture time the decoder could not determine.
inline constexpr Microseconds NoTimestamp = std::numeric_limits<std::int64_t>::min();

inline constexpr Microseconds kMicrosecondsPerSecond = 1'000'000;

// Every floating-point to integer conversion rounds to nearest, halves to the even
// neighbour (what std::nearbyint does in the default rounding mode).
inline std::int64_t RoundHalfEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

}  // namespace platform
