// The frame strip of the output window: the eight buttons that move the first and the last
// included frame, and the looping preview. Plain engine code: each operation changes only the
// Included flags of a FrameList and its StripCounters, and says what the window shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "output/frame_list.h"

namespace output {

enum class CycleItem;

// The eight strip buttons, by what they do (their controls in the output window in brackets).
enum class StripButton {
  AddOneAtStart,     // PipButton3
  RemoveOneAtStart,  // PipButton4
  AddTenAtStart,     // PipButton9
  RemoveTenAtStart,  // PipButton10
  AddOneAtEnd,       // PipButton5
  RemoveOneAtEnd,    // PipButton6
  AddTenAtEnd,       // PipButton11
  RemoveTenAtEnd,    // PipButton12
};
inline constexpr int kStripButtonCount = 8;

// The notice a refused button shows (standard message box, one OK button).
enum class StripMessage { None, AddingRefused, RemovingRefused };

inline constexpr const char* kAddingRefusedText =
    "You can not keep adding frames. If you want to add more frames, \rplease back to main interface to set time length.";
inline constexpr const char* kRemovingRefusedText = "You can not delete the last two frames.";

// The text of a strip notice; empty for None.
std::string StripMessageText(StripMessage message);

// What one press did and what the window does about it.
struct StripChange {
  bool Changed = false;          // flags and counters changed
  StripMessage Message = StripMessage::None;
  // The common ending: strip width and total label from IncludedCount, repaint, scroll to the
  // left end (start buttons) or right end (end buttons), PreviewIndex back to 0. A refused
  // add-one button skips it; every other press runs it, refused or not.
  bool Refresh = false;
  bool ScrollToEnd = false;      // end buttons scroll to the right end, start buttons to the left
  bool PausesPreview = false;    // the preview timer is stopped before the change and started after it
};

// True for the four buttons that act at the end of the strip.
bool IsEndButton(StripButton button);

// Brings extraction counters into the list's bounds: 0 <= LeadingExcluded <= count,
// LeadingExcluded - 1 <= LastIncluded <= LastIndex = count - 1, IncludedCount counted. A
// collection that ended inside the pre-roll, or decoded nothing, would otherwise leave
// LeadingExcluded past the end and "add at the start" would mark entries that do not exist.
// The included entries are expected to be one run from LeadingExcluded; afterwards the flags
// outside [LeadingExcluded, LastIncluded] are cleared so they and the counters agree.
void ClampStripCounters(FrameList& frames, StripCounters& counters);

// One press of a strip button. Keeps the included entries one contiguous run
// [LeadingExcluded, LastIncluded] with IncludedCount its length; never removes below two
// frames; a refused press changes no flag and no counter. Indexes are checked against the list.
StripChange PressStripButton(StripButton button, FrameList& frames, StripCounters& counters);

// Width of the strip in pixels: IncludedCount thumbnails side by side.
std::int64_t StripWidth(const StripCounters& counters);

// The looping preview's position and pass count (PreviewIndex, PreviewPasses).
struct PreviewState {
  std::int32_t PreviewIndex = 0;
  std::int32_t PreviewPasses = 0;
};

// What one preview tick does.
struct PreviewStep {
  std::optional<std::size_t> Draw;  // the entry whose thumbnail the preview shows now
  bool Wrapped = false;             // the pass ended and the preview went back to the start
  bool Stopped = false;             // CycleTimes' pass limit was reached: stop the preview
};

// Passes after which the preview stops: 5, 2, 1, or 0 (never) for "Always cycling".
int PreviewPassLimit(CycleItem cycle);

// One tick of the preview timer: moves past excluded entries to the next entry, wrapping (and
// counting a pass) past the end. The first included frame is passed over in every pass, as
// the preview always did.
PreviewStep StepPreview(const FrameList& frames, CycleItem cycle, PreviewState& state);

// The smallest preview interval, in milliseconds: a "No Time Delay" delay must not spin the timer.
inline constexpr int kMinPreviewIntervalMs = 30;

// The preview timer's interval for a delay text in seconds: round(t * 1000) ms, 50 ms when
// the text is not a number, never below 30 ms and never above what a timer accepts.
int PreviewIntervalMs(const std::string& delayText);

}  // namespace output
