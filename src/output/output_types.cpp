/*
 * Maps the cycle choice to a GIF loop count and formats picture sizes for messages.
 */
#include "output/output_types.h"

namespace output {

std::uint16_t LoopCountForCycle(CycleItem item) {
  switch (item) {
    case CycleItem::AlwaysCycling: return 0;
    case CycleItem::FiveTimes: return 4;
    case CycleItem::TwoTimes: return 1;
    // OneTime gives 0, like AlwaysCycling, so the count alone cannot tell the two apart.
    case CycleItem::OneTime: return 0;
  }
  // Reached only for a value outside the four enumerators.
  return 0;
}

std::string SizeText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace output
