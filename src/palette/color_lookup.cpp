/*
 * Builds the bucket cache of a fixed palette and does the full nearest-colour search behind it.
 */
#include "palette/color_lookup.h"

#include <algorithm>

namespace palette {

// At most 256 entries are kept, so every index fits the uint8_t that Find returns.
TFastColorLookup::TFastColorLookup(const std::vector<platform::Rgb>& palette)
    : palette_(palette.begin(), palette.begin() + std::min<std::size_t>(palette.size(), 256)) {
  cache_.fill(-1);
  for (int i = 0; i < static_cast<int>(palette_.size()); ++i) {
    const platform::Rgb& c = palette_[i];
    const int key = (c.r >> 3) + ((c.g >> 3) << 5) + ((c.b >> 3) << 10);
    // Entries are visited in index order, so when two share a bucket the lower one keeps it.
    if (cache_[key] < 0) cache_[key] = static_cast<std::int16_t>(i);
  }
}

int TFastColorLookup::Search(int r, int g, int b) const {
  // 196608 is above any real distance (3 x 255), so the first entry always wins at first.
  int best = 196608;
  int bestIndex = 0;
  for (int i = 0; i < static_cast<int>(palette_.size()); ++i) {
    const platform::Rgb& c = palette_[i];
    const int d = std::abs(r - c.r) + std::abs(g - c.g) + std::abs(b - c.b);
    // Strict < keeps the earlier entry on a tie.
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  return bestIndex;
}

}  // namespace palette
