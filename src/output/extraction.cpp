#include "output/extraction.h"

#include <algorithm>

#include "effects/pixel_buffer.h"
#include "output/frame_pipeline.h"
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
  // Makes the picture to keep (on any thread).
  std::shared_ptr<PreparedFrame> Make(const platform::Picture& frame) const {
    auto prepared = std::make_shared<PreparedFrame>();
    prepared->Look = look_;
    prepared->Picture = PrepareFrame(frame, look_);
    return prepared;
  }
  // Keeps a picture Make made, in frame order; past the budget nothing more is kept and
  // everything kept is freed.
  void Keep(FrameEntry& entry, std::shared_ptr<PreparedFrame> prepared, FrameList& frames) {
    if (!on_) return;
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

// The thumbnail of a frame: black, 100 x stripHeight, with the frame resampled to
// 95 x (stripHeight - 2) at (1, 1).
void MakeThumbnail(const platform::Picture& frame, int stripHeight, platform::Picture& thumbnail) {
  if (stripHeight <= 2) return;
  effects::TPixelBuffer whole;
  whole.LoadFromPicture(frame);
  effects::TPixelBuffer small;
  small.SetGeometry(kThumbnailWidth - 5, stripHeight - 2, static_cast<std::uint8_t>(whole.BitsPerPixel()));
  whole.ResampleInto(small);
  small.PaintAt(thumbnail, 1, 1);
}

// One decoded frame on its way into the list: the thumbnail and the kept picture are made on
// a worker, the entry joins the list in frame order.
struct Grab {
  FrameEntry Entry;
  std::shared_ptr<platform::Picture> Frame;  // the decoded frame at full size, until worked on
  std::shared_ptr<PreparedFrame> Prepared;
  bool Keep = false;
  bool Thumbnail = false;
};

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
  counters.IncludedCount = CountIncluded(frames);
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
  // The calling thread decodes; thumbnails and kept pictures are made on the pipeline's
  // workers; each frame's entry joins the list, and is counted and reported, in frame order
  // by its delivery, which does what one pass of a plain loop did after the decoding.
  FramePipeline pipeline(WorkerThreadsFor(settings.Threads), [&callbacks] { callbacks.LetEventsRun(); });
  PicturePool pool;
  std::int64_t decodedAhead = 0;  // the calling thread's count, ahead of the deliveries'
  std::int64_t entriesAhead = 0;
  // Decoder failures reach the deliveries in their place, after the frames before them.
  auto failAfterEarlierFrames = [&pipeline](std::exception_ptr error) {
    pipeline.Submit(nullptr, [error](std::exception_ptr) -> bool { std::rethrow_exception(error); });
  };
  try {
    while (!extractCancel && !pipeline.Stopped()) {
      if (!stepper.NextIsKept()) {
        try {
          source.DecodeNextFrame();  // a skipped frame is decoded but never converted
        } catch (...) {
          failAfterEarlierFrames(std::current_exception());
          break;
        }
        stepper.Skipped();
        ++decodedAhead;
        pipeline.Submit(nullptr, [&](std::exception_ptr) {
          if (extractCancel) return false;
          ++decoded;
          callbacks.Progress(Stage::Extracting, decoded, limit);
          callbacks.LetEventsRun();
          return !extractCancel;
        });
        continue;
      }
      auto grab = std::make_shared<Grab>();
      try {
        if (source.EndOfStream()) break;
        if (settings.MakeThumbnails)
          grab->Entry.Thumbnail = platform::Picture(kThumbnailWidth, std::max(settings.StripHeight, 1), 32);
        grab->Keep = keeper.Wants(entriesAhead, decodedAhead);
        if (!source.DecodeNextFrame()) break;
        if (settings.MakeThumbnails || grab->Keep) {
          std::shared_ptr<platform::Picture> frame = pool.Take();
          // A frame that cannot be copied keeps its black thumbnail and is not kept.
          if (source.CopyFrameTo(*frame) && !frame->empty())
            grab->Frame = std::move(frame);
          else
            pool.Give(std::move(frame));
        }
      } catch (...) {
        failAfterEarlierFrames(std::current_exception());
        break;
      }
      const std::int64_t bytes = grab->Frame ? static_cast<std::int64_t>(grab->Frame->byteCount()) : 0;
      FramePipeline::Work work;
      if (grab->Frame) {
        work = [grab, &keeper, &pool, stripHeight = settings.StripHeight, thumbnail = settings.MakeThumbnails] {
          std::shared_ptr<platform::Picture> frame = std::move(grab->Frame);
          struct GiveBack {
            PicturePool& pool;
            std::shared_ptr<platform::Picture>& frame;
            ~GiveBack() { pool.Give(std::move(frame)); }
          } giveBack{pool, frame};
          // A frame that cannot be made into a picture is left to the generation, which reports it.
          if (grab->Keep) {
            try {
              grab->Prepared = keeper.Make(*frame);
            } catch (const std::exception&) {
            }
          }
          if (thumbnail) MakeThumbnail(*frame, stripHeight, grab->Entry.Thumbnail);
        };
      }
      pipeline.Submit(std::move(work), [&, grab](std::exception_ptr error) {
        if (extractCancel) return false;
        if (grab->Prepared) keeper.Keep(grab->Entry, std::move(grab->Prepared), frames);
        if (error) std::rethrow_exception(error);
        if (decoded > limit) return false;
        grab->Entry.Included = true;
        frames.push_back(std::move(grab->Entry));
        callbacks.Progress(Stage::Extracting, decoded, limit);
        ++decoded;
        callbacks.LetEventsRun();
        return !extractCancel;
      }, bytes);
      if (decodedAhead > limit) break;
      stepper.Kept();
      ++decodedAhead;
      ++entriesAhead;
    }
    pipeline.Finish();
  } catch (const std::exception& error) {
    // A failure of the decoder or the resampler ends the collection as a failed decode does;
    // what was collected stays and is marked as usual.
    result.Error = error.what();
  }
  pipeline.Discard();

  result.Decoded = decoded;
  result.Counters = MarkExcluded(frames, result.Plan, frameRate, decoded);
  result.Cancelled = extractCancel;
  result.KeptFrames = settings.KeepFrames && PreparedForAll(frames, settings.Look);
  return result;
}

}  // namespace output
