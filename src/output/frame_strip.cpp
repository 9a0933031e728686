/*
 * Applies the strip's add and remove buttons to a FrameList and its StripCounters. LeadingExcluded
 * is the index of the first included frame and LastIncluded the index of the last, so the included
 * run spans LastIncluded - LeadingExcluded + 1 frames. Each press moves one of these bounds, marks
 * the entries it crosses and adjusts IncludedCount. It returns a StripChange telling the caller
 * whether anything changed, whether to refresh, scroll to the end or pause the preview, and which
 * message to show. The file also steps the preview through the included frames and turns the delay
 * text into a timer interval.
 */
#include "output/frame_strip.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "output/generation.h"
#include "output/output_naming.h"

namespace output {
namespace {

std::int64_t Count(const FrameList& frames) { return static_cast<std::int64_t>(frames.size()); }

// Marks entry `index` when it exists; the counters never point outside the list, but a
// stale counter must not write past it either.
void Mark(FrameList& frames, std::int64_t index, bool included) {
  // The index is checked against the list, so a counter outside it writes nothing.
  if (index >= 0 && index < Count(frames)) frames[static_cast<std::size_t>(index)].Included = included;
}

// Changed stays false, so the caller keeps the list as it was.
StripChange Refused(StripMessage message, bool refresh, bool endButton, bool pauses) {
  StripChange change;
  change.Message = message;
  change.Refresh = refresh;
  change.ScrollToEnd = endButton;
  change.PausesPreview = pauses;
  return change;
}

StripChange Done(bool endButton, bool pauses) {
  StripChange change;
  change.Changed = true;
  change.Refresh = true;
  change.ScrollToEnd = endButton;
  change.PausesPreview = pauses;
  return change;
}

// How many frames a "remove ten" press takes from a run of d + 1 frames: ten while twelve or
// more stay behind the cut, else all but two.
std::int64_t RemoveTenCount(std::int64_t d) { return d >= 12 ? 10 : d - 1; }

}  // namespace

// StripMessage::None gives an empty string.
std::string StripMessageText(StripMessage message) {
  switch (message) {
    case StripMessage::AddingRefused: return kAddingRefusedText;
    case StripMessage::RemovingRefused: return kRemovingRefusedText;
    case StripMessage::None: break;
  }
  return {};
}

// Only the four end buttons set ScrollToEnd in the change they return.
bool IsEndButton(StripButton button) {
  switch (button) {
    case StripButton::AddOneAtEnd:
    case StripButton::RemoveOneAtEnd:
    case StripButton::AddTenAtEnd:
    case StripButton::RemoveTenAtEnd: return true;
    default: return false;
  }
}

// For example, with 5 frames, LeadingExcluded 7 and LastIncluded 9, the counters become 5 and 4.
// That is an empty run, and every frame is marked excluded. Entries inside the range are not set
// to included here.
void ClampStripCounters(FrameList& frames, StripCounters& counters) {
  const std::int64_t count = Count(frames);
  counters.LastIndex = count - 1;
  counters.LeadingExcluded = std::clamp<std::int64_t>(counters.LeadingExcluded, 0, count);
  // The lower bound LeadingExcluded - 1 allows an empty run.
  counters.LastIncluded = std::clamp<std::int64_t>(counters.LastIncluded, counters.LeadingExcluded - 1, count - 1);
  for (std::int64_t i = 0; i < count; ++i)
    if (i < counters.LeadingExcluded || i > counters.LastIncluded) frames[static_cast<std::size_t>(i)].Included = false;
  counters.IncludedCount = CountIncluded(frames);
}

StripChange PressStripButton(StripButton button, FrameList& frames, StripCounters& counters) {
  const bool end = IsEndButton(button);
  const std::int64_t count = Count(frames);
  // d is one less than the run's length; for example, bounds 3 and 7 give a run of 5 frames and d
  // = 4.
  const std::int64_t d = counters.LastIncluded - counters.LeadingExcluded;
  switch (button) {
    case StripButton::AddOneAtStart: {
      if (counters.LeadingExcluded <= 0) return Refused(StripMessage::AddingRefused, false, end, false);
      counters.LeadingExcluded -= 1;
      Mark(frames, counters.LeadingExcluded, true);
      counters.IncludedCount += 1;
      return Done(end, false);
    }
    case StripButton::AddOneAtEnd: {
      // LastIndex is refreshed from the list's size before it is compared.
      counters.LastIndex = count - 1;
      if (counters.LastIncluded >= counters.LastIndex) return Refused(StripMessage::AddingRefused, false, end, false);
      counters.LastIncluded += 1;
      Mark(frames, counters.LastIncluded, true);
      counters.IncludedCount += 1;
      return Done(end, false);
    }
    case StripButton::RemoveOneAtStart:
    case StripButton::RemoveOneAtEnd: {
      // d < 2 means a run of at most two frames, so a single removal always leaves at least two.
      if (d < 2) return Refused(StripMessage::RemovingRefused, true, end, true);
      if (end) {
        Mark(frames, counters.LastIncluded, false);
        counters.LastIncluded -= 1;
      } else {
        Mark(frames, counters.LeadingExcluded, false);
        counters.LeadingExcluded += 1;
      }
      counters.IncludedCount -= 1;
      return Done(end, true);
    }
    case StripButton::AddTenAtStart: {
      // At most ten frames are added, and never more than are excluded before the run;
      // LeadingExcluded 4 adds 4.
      const std::int64_t k = std::clamp<std::int64_t>(counters.LeadingExcluded, 0, 10);
      if (k == 0) return Refused(StripMessage::AddingRefused, true, end, true);
      for (std::int64_t i = 0; i < k; ++i) {
        counters.LeadingExcluded -= 1;
        Mark(frames, counters.LeadingExcluded, true);
      }
      counters.IncludedCount += static_cast<std::int32_t>(k);
      return Done(end, true);
    }
    case StripButton::AddTenAtEnd: {
      counters.LastIndex = count - 1;
      const std::int64_t k = std::clamp<std::int64_t>(counters.LastIndex - counters.LastIncluded, 0, 10);
      if (k == 0) return Refused(StripMessage::AddingRefused, true, end, true);
      for (std::int64_t i = 0; i < k; ++i) {
        counters.LastIncluded += 1;
        Mark(frames, counters.LastIncluded, true);
      }
      counters.IncludedCount += static_cast<std::int32_t>(k);
      return Done(end, true);
    }
    case StripButton::RemoveTenAtStart:
    case StripButton::RemoveTenAtEnd: {
      // d = 15 removes 10 and leaves 6; d = 8 removes 7 and leaves 2; d = 1 gives 0, so the press
      // is refused.
      const std::int64_t k = RemoveTenCount(d);
      if (k <= 0) return Refused(StripMessage::RemovingRefused, true, end, true);
      for (std::int64_t i = 0; i < k; ++i) {
        if (end) {
          Mark(frames, counters.LastIncluded, false);
          counters.LastIncluded -= 1;
        } else {
          Mark(frames, counters.LeadingExcluded, false);
          counters.LeadingExcluded += 1;
        }
      }
      counters.IncludedCount -= static_cast<std::int32_t>(k);
      return Done(end, true);
    }
  }
  // Reached only for a value outside the listed buttons; it returns a StripChange with nothing
  // changed.
  return {};
}

std::int64_t StripWidth(const StripCounters& counters) {
  // A negative IncludedCount gives a width of 0.
  return static_cast<std::int64_t>(std::max(counters.IncludedCount, 0)) * kThumbnailWidth;
}

// AlwaysCycling gives 0, which means no limit on passes.
int PreviewPassLimit(CycleItem cycle) {
  switch (cycle) {
    case CycleItem::FiveTimes: return 5;
    case CycleItem::TwoTimes: return 2;
    case CycleItem::OneTime: return 1;
    case CycleItem::AlwaysCycling: break;
  }
  return 0;
}

// The index moves to the first included frame at or after it, then on by one. For example, with
// included flags [no, yes, yes] and index 0, the index moves to 1 and then to 2, and frame 2 is
// drawn. From index 2 it passes the end and wraps to 0.
PreviewStep StepPreview(const FrameList& frames, CycleItem cycle, PreviewState& state) {
  PreviewStep step;
  const std::int64_t n = Count(frames);
  if (n == 0) return step;
  std::int64_t i = std::max<std::int64_t>(state.PreviewIndex, 0);
  while (i <= n - 1 && !frames[static_cast<std::size_t>(i)].Included) ++i;
  ++i;
  if (i > n - 1) {
    i = 0;
    step.Wrapped = true;
    const int limit = PreviewPassLimit(cycle);
    // A pass is counted at each wrap; reaching the limit resets the count and stops the preview.
    if (limit > 0 && ++state.PreviewPasses >= limit) {
      state.PreviewPasses = 0;
      step.Stopped = true;
    }
  } else if (frames[static_cast<std::size_t>(i)].Included) {
    step.Draw = static_cast<std::size_t>(i);
  }
  state.PreviewIndex = static_cast<std::int32_t>(i);
  return step;
}

int PreviewIntervalMs(const std::string& delayText) {
  // Text that does not parse counts as 0.05 s, which gives 50 ms; "0.2" gives 200. A NaN fails the
  // next comparison and gives the minimum.
  const double seconds = ParseDecimal(delayText).value_or(0.05);
  const double ms = std::nearbyint(seconds * 1000.0);
  if (!(ms >= kMinPreviewIntervalMs)) return kMinPreviewIntervalMs;
  // Values at or above INT_MAX are capped before the cast to int.
  if (ms >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(ms);
}

}  // namespace output
