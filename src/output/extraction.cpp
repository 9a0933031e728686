#include "output/extraction.h"

#include <algorithm>

#include "effects/pixel_buffer.h"
#include "output/frame_strip.h"
#include "output/picture_ops.h"

namespace output {
namespace {

// Keeps the output pictures of the entries that may end up included, within the budget.
class Keeper {
 public:
  Keeper(const ExtractionSettings& settings, const SteppingPlan& plan, int frameRate)
      : on_(settings.KeepFrames && settings.Look.Width > 0 && settings.Look.Height > 0),
        look_(settings.Look),
        budget_(settings.KeepBudgetBytes) {
    // Entries before the stretch are excluded (LeadingExcluded, as MarkExcluded counts it);
    // past the stretch at most the entry at its border can be included. Entries the user
    // adds back later are decoded again by the generation.
    firstEntry_ = plan.PrerollSeconds == 0
                      ? 0
                      : platform::RoundHalfEven(static_cast<double>(frameRate) * static_cast<double>(plan.PrerollSeconds) /
                                                plan.SampleStep);
    const std::int64_t stretchAndPreroll = plan.RangeFrameCount + static_cast<std::int64_t>(frameRate) * plan.PrerollSeconds;
    lastDecoded_ = stretchAndPreroll + 2 * static_cast<std::int64_t>(plan.SampleStep) + 2;
  }
  bool Wants(std::int64_t entry, std::int64_t decoded) const {
    return on_ && entry >= firstEntry_ && decoded <= lastDecoded_;
  }
  // Makes and keeps the picture; false when the budget is spent (everything kept is freed).
  void Keep(FrameEntry& entry, const platform::Picture& frame, FrameList& frames) {
    auto prepared = std::make_shared<PreparedFrame>();
    prepared->Look = look_;
    prepared->Picture = PrepareFrame(frame, look_);
    used_ += static_cast<std::int64_t>(prepared->Picture.stride()) * prepared->Picture.height();
    if (used_ > budget_) {
      on_ = false;
      ReleasePrepared(frames);
      return;
    }
    entry.Prepared = std::move(prepared);
  }

 private:
  bool on_;
  FrameLook look_;
  std::int64_t budget_;
  std::int64_t used_ = 0;
  std::int64_t firstEntry_ = 0;
  std::int64_t lastDecoded_ = 0;
};

// Decodes the next frame and, when wanted, makes its thumbnail: black, 100 x stripHeight,
// with the frame resampled to 95 x (stripHeight - 2) at (1, 1), and keeps its output picture.
// False when nothing was decoded.
bool GrabThumbnail(FrameSource& source, FrameEntry& entry, int stripHeight, bool makeThumbnail, bool keep,
                   Keeper& keeper, FrameList& frames) {
  if (!source.DecodeNextFrame()) return false;
  if (!makeThumbnail && !keep) return true;
  platform::Picture frame;
  if (!source.CopyFrameTo(frame) || frame.empty()) return true;  // the black thumbnail stays
  if (keep) {
    // A frame that cannot be made into a picture is left to the generation, which reports it.
    try {
      keeper.Keep(entry, frame, frames);
    } catch (const std::exception&) {
    }
  }
  if (!makeThumbnail || stripHeight <= 2) return true;
  effects::TPixelBuffer whole;
  whole.LoadFromPicture(frame);
  effects::TPixelBuffer small;
  small.SetGeometry(kThumbnailWidth - 5, stripHeight - 2, static_cast<std::uint8_t>(whole.BitsPerPixel()));
  whole.ResampleInto(small);
  small.PaintAt(entry.Thumbnail, 1, 1);
  return true;
}

}  // namespace

StripCounters MarkExcluded(FrameList& frames, const SteppingPlan& plan, int clipFrameRate, std::int64_t decoded) {
  StripCounters counters;
  const std::int64_t count = static_cast<std::int64_t>(frames.size());
  const std::int64_t stretchAndPreroll = plan.RangeFrameCount + static_cast<std::int64_t>(clipFrameRate) * plan.PrerollSeconds;
  const std::int64_t overshoot = decoded > stretchAndPreroll ? decoded - stretchAndPreroll : 0;
  counters.LastIncluded =
      overshoot == 0 ? count - 1 : count - platform::RoundHalfEven(static_cast<double>(overshoot) / plan.SampleStep);
  counters.LastIndex = count - 1;
  for (std::int64_t i = std::max<std::int64_t>(counters.LastIncluded + 1, 0); i < count; ++i)
    frames[static_cast<std::size_t>(i)].Included = false;
  counters.LeadingExcluded =
      plan.PrerollSeconds == 0
          ? 0
          : platform::RoundHalfEven(static_cast<double>(clipFrameRate) * static_cast<double>(plan.PrerollSeconds) /
                                    plan.SampleStep);
  for (std::int64_t i = 0; i < std::min(counters.LeadingExcluded, count); ++i)
    frames[static_cast<std::size_t>(i)].Included = false;
  // A collection that ended inside the pre-roll (or decoded nothing) leaves fewer entries
  // than the pre-roll should have: the counters are brought into the list's bounds.
  ClampStripCounters(frames, counters);
  return counters;
}

ExtractionResult ExtractFrames(FrameSource& source, const ExtractionSettings& settings, FrameList& frames,
                               ExtractionCallbacks& callbacks, std::atomic<bool>& extractCancel) {
  ExtractionWindowEvents events(callbacks);
  return ExtractFrames(source, settings, frames, events, extractCancel);
}

ExtractionResult ExtractFrames(FrameSource& source, const ExtractionSettings& settings, FrameList& frames,
                               ConversionEvents& callbacks, std::atomic<bool>& extractCancel) {
  ExtractionResult result;
  extractCancel = false;
  frames.clear();

  const int frameRate = std::max(settings.ClipFrameRate, 1);
  result.Plan = PlanStepping(settings.RangeStart, settings.RangeEnd, frameRate, settings.IPS);
  source.Seek(result.Plan.SeekTarget);
  callbacks.LetEventsRun();

  const std::int64_t limit =
      result.Plan.RangeFrameCount + static_cast<std::int64_t>(frameRate) * result.Plan.PrerollSeconds + 150;
  callbacks.StageStarted(Stage::Extracting, limit);

  std::int64_t decoded = 0;
  FrameStepper stepper(result.Plan.SampleStep);
  Keeper keeper(settings, result.Plan, frameRate);
  try {
    while (!extractCancel) {
      if (!stepper.NextIsKept()) {
        source.DecodeNextFrame();  // a skipped frame is decoded but never converted
        stepper.Skipped();
        ++decoded;
        callbacks.Progress(Stage::Extracting, decoded, limit);
        callbacks.LetEventsRun();
        continue;
      }
      if (source.EndOfStream()) break;
      FrameEntry entry;
      if (settings.MakeThumbnails)
        entry.Thumbnail = platform::Picture(kThumbnailWidth, std::max(settings.StripHeight, 1), 32);
      const bool keep = keeper.Wants(static_cast<std::int64_t>(frames.size()), decoded);
      if (!GrabThumbnail(source, entry, settings.StripHeight, settings.MakeThumbnails, keep, keeper, frames)) break;
      if (decoded > limit) break;
      entry.Included = true;
      frames.push_back(std::move(entry));
      stepper.Kept();
      callbacks.Progress(Stage::Extracting, decoded, limit);
      ++decoded;
      callbacks.LetEventsRun();
    }
  } catch (const std::exception& error) {
    // A failure of the decoder or the resampler ends the collection as a failed decode does;
    // what was collected stays and is marked as usual.
    result.Error = error.what();
  }

  result.Decoded = decoded;
  result.Counters = MarkExcluded(frames, result.Plan, frameRate, decoded);
  result.Cancelled = extractCancel;
  result.KeptFrames = settings.KeepFrames && PreparedForAll(frames, settings.Look);
  return result;
}

}  // namespace output
