// Frame extraction: decodes the chosen stretch once, from the pre-roll up to about 150 frames
// past its end, and keeps one picture per sampling time (frame_stepping.h) in FrameList, with
// its thumbnail and, when asked, its output picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "output/conversion_events.h"
#include "output/frame_list.h"
#include "output/frame_source.h"
#include "output/frame_stepping.h"
#include "platform/timing.h"

namespace output {

// The memory the kept output pictures of one extraction may take by default.
inline constexpr std::int64_t kDefaultKeepBudgetBytes = 192LL * 1024 * 1024;

// What one extraction reads: the stretch, the rate and the look of the frames it keeps.
struct ExtractionSettings {
  platform::Microseconds RangeStart = 0;
  platform::Microseconds RangeEnd = 0;
  int ClipFrameRate = 25;     // integer frames per second, at least 1
  double FrameRate = 0;       // the stream's exact frame rate; 0 steps with ClipFrameRate
  double IPS = 1;             // images per second
  int StripHeight = kDefaultStripHeight;
  // False for callers that show no strip (the command line): entries then get an empty
  // Thumbnail and no frame is converted to a picture.
  bool MakeThumbnails = true;
  // True: entries that may end up included also keep their output picture (Prepared, made
  // with Look) so that generation need not decode them again, as long as all kept pictures
  // together stay within KeepBudgetBytes; past it none is kept.
  bool KeepFrames = false;
  FrameLook Look;
  std::int64_t KeepBudgetBytes = kDefaultKeepBudgetBytes;
  // Set when the generation will reduce each frame alone to a fixed palette (ReductionAhead):
  // kept pictures are then kept reduced, which takes that work off the generation and two
  // thirds of their memory.
  std::optional<FrameReduction> Reduce;
  // True for callers that never show the strip (the one-call conversion): pictures outside the
  // stretch are of no use to them, so the reading starts at the key frame before the stretch
  // rather than the pre-roll's and ends at the first picture kept past the stretch, and
  // progress counts the pictures of the stretch. The entries of the stretch are the same.
  bool StretchOnly = false;
  // Threads that make thumbnails and kept pictures: 0 one per core, 1 all on the calling
  // thread. The result is the same whatever the number.
  int Threads = 0;
};

// What one extraction produced besides the list itself.
struct ExtractionResult {
  SteppingPlan Plan;        // RangeSeconds and RangeFrameCount to write back to the main window
  StripCounters Counters;   // LeadingExcluded, LastIncluded, LastIndex, IncludedCount
  std::int64_t Decoded = 0; // frames decoded
  bool Cancelled = false;   // ExtractCancel was set: the output window is not to be shown
  std::string Error;        // why decoding stopped early when something threw; empty otherwise
  bool KeptFrames = false;  // every included entry holds its output picture
  bool OutOfMemory = false; // memory ran out while collecting: the collection ended there
  // The video ended more than a second before the stretch did (a file cut short): the time
  // of its last picture, and how many pictures the whole stretch would have given.
  bool VideoEndedEarly = false;
  platform::Microseconds VideoEndedAt = platform::NoTimestamp;
  std::int64_t PlannedPictures = 0;
};

// Pictures the stretch of plan gives when the video runs through it: one per sampling time in
// [start, end), every frame when the images per second reach the frame rate.
std::int64_t PlannedPictureCount(const SteppingPlan& plan);
// The pictures the stretch of plan includes from a video of constant rate (plan's FrameRate)
// whose pictures show at 0, 1 / rate, ... up to lastTime: one per sampling time in [start, end]
// whose picture (the first at or after it) is there and not past the end; every frame in the
// stretch when the images per second reach the frame rate. 0 when lastTime is before 0.
std::int64_t IncludedPictureCount(const SteppingPlan& plan, platform::Microseconds lastTime);
// Whether a video whose last picture shows at lastTime ended before plan's stretch did: by more
// than a second and two frames, so a container a little longer than its video (sound that runs
// on) is no early end.
bool EndedBeforeStretch(const SteppingPlan& plan, platform::Microseconds lastTime);
// "The video ended at hh:mm:ss:zzz, before the end of the stretch: made of planned pictures made."
std::string EndedEarlyText(platform::Microseconds endedAt, std::int64_t made, std::int64_t planned);

// Empties `frames` and refills it from `source`; clears `extractCancel` first and polls it
// after every decoded frame. Decoding failure or end of stream ends the collection early;
// never throws.
ExtractionResult ExtractFrames(FrameSource& source, const ExtractionSettings& settings, FrameList& frames,
                               ConversionEvents& events, std::atomic<bool>& extractCancel);

}  // namespace output
