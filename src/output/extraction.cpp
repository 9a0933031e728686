#include "output/extraction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "effects/effect_filters.h"
#include "effects/pixel_buffer.h"
#include "output/clip_facts.h"
#include "output/frame_pipeline.h"
#include "output/picture_ops.h"

namespace output {
namespace {

// Keeps the output pictures of the entries that are included as extracted, within the budget.
// Entries the user adds back later are decoded again by the generation.
class Keeper {
 public:
  explicit Keeper(const ExtractionSettings& settings)
      : on_(settings.KeepFrames && settings.Look.Width > 0 && settings.Look.Height > 0),
        look_(settings.Look),
        reduce_(settings.Reduce),
        budget_(settings.KeepBudgetBytes) {}
  bool On() const { return on_; }
  const FrameLook& Look() const { return look_; }
  // The picture to keep (on any thread) from the output picture `made` with Look().
  std::shared_ptr<PreparedFrame> Make(platform::Picture made) const {
    auto prepared = std::make_shared<PreparedFrame>();
    prepared->Look = look_;
    prepared->Picture = std::move(made);
    // Pictures the GIF format cannot hold stay unreduced: the generation reports them.
    if (reduce_ && prepared->Picture.width() <= 0xFFFF && prepared->Picture.height() <= 0xFFFF) {
      prepared->Picture = palette::ReducePicture(prepared->Picture, reduce_->Mode, reduce_->Dither, reduce_->PaletteBits);
      prepared->Reduced = reduce_;
    }
    return prepared;
  }
  // Keeps a picture Make made, in frame order; past the budget everything kept is freed and
  // nothing more kept.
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
  std::optional<FrameReduction> reduce_;
  std::int64_t budget_;
  std::int64_t used_ = 0;
};

// The thumbnail of a picture, which is black, 100 x stripHeight: the picture resampled into the
// cell of 95 x (stripHeight - 2) at (1, 1) with the proportion of width x height kept, centred,
// and given `effect` there (the output pictures have theirs already).
void MakeThumbnail(const platform::Picture& picture, int width, int height, const std::string& effect,
                   int stripHeight, platform::Picture& thumbnail) {
  if (stripHeight <= 2 || width <= 0 || height <= 0) return;
  const effects::TRect cell{1, 1, kThumbnailWidth - 4, stripHeight - 1};
  const effects::TRect fitted = effects::FitPictureRect({0, 0, width, height}, cell);
  if (fitted.Width() <= 0 || fitted.Height() <= 0) return;
  effects::TPixelBuffer whole;
  whole.LoadFromPicture(picture);
  effects::TPixelBuffer small;
  small.SetGeometry(fitted.Width(), fitted.Height(), static_cast<std::uint8_t>(whole.BitsPerPixel()));
  whole.ResampleInto(small);
  if (effects::EffectTag(effect) == 0) {
    small.PaintAt(thumbnail, fitted.Left, fitted.Top);
    return;
  }
  platform::Picture piece(fitted.Width(), fitted.Height(), 32);
  small.PaintAt(piece, 0, 0);
  effects::ApplyEffectInPlace(piece, effect);
  DrawPicture(thumbnail, piece, fitted.Left, fitted.Top);
}

// One kept picture on its way into the list: its thumbnail and its output picture are made on
// a worker, the entry joins the list in frame order.
struct Grab {
  FrameEntry Entry;
  std::shared_ptr<platform::Picture> Frame;  // the decoded frame at full size, until worked on
  std::shared_ptr<PreparedFrame> Prepared;
  bool Keep = false;
};

// The counters of a list whose entries carry their Included flags: the included ones follow
// each other, since the pictures' times grow.
StripCounters CountersOf(const FrameList& frames) {
  StripCounters counters;
  const std::int64_t count = static_cast<std::int64_t>(frames.size());
  std::int64_t first = count;
  std::int64_t last = -1;
  for (std::int64_t i = 0; i < count; ++i) {
    if (!frames[static_cast<std::size_t>(i)].Included) continue;
    first = std::min(first, i);
    last = i;
  }
  counters.LeadingExcluded = first;
  counters.LastIncluded = last >= 0 ? last : first - 1;
  counters.LastIndex = count - 1;
  counters.IncludedCount = CountIncluded(frames);
  return counters;
}

}  // namespace

std::int64_t PlannedPictureCount(const SteppingPlan& plan) {
  const double frameDuration = 1e6 / std::max(plan.FrameRate, 1e-3);
  const double spacing = plan.IPS > 0 ? std::max(1e6 / plan.IPS, frameDuration) : frameDuration;
  const double length = static_cast<double>(plan.RangeEnd - plan.RangeStart);
  if (!(length > 0)) return 0;
  return static_cast<std::int64_t>(std::ceil(length / spacing - 1e-9));
}

std::int64_t IncludedPictureCount(const SteppingPlan& plan, platform::Microseconds lastTime) {
  if (lastTime < 0) return 0;
  const double frameDuration = 1e6 / std::max(plan.FrameRate, 1e-3);
  const double spacing = plan.IPS > 0 ? std::max(1e6 / plan.IPS, frameDuration) : frameDuration;
  const double tolerance = ReachTolerance(frameDuration);
  const double start = static_cast<double>(plan.RangeStart);
  // The last picture that may be included: the last of the video, or the last not past the
  // end (times within the tolerance count as reaching it).
  const double last = std::min(static_cast<double>(lastTime), static_cast<double>(plan.RangeEnd));
  const double lastFrame = std::floor((last + tolerance) / frameDuration + 1e-9) * frameDuration;
  // Sampling time start + n x spacing takes the first picture at or after it (within the
  // tolerance): that picture is at most lastFrame while start + n x spacing <= lastFrame + tolerance.
  const double n = std::floor((lastFrame + tolerance - start) / spacing + 1e-9);
  if (!(n >= 0)) return 0;
  return n >= 9e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(n) + 1;
}

bool EndedBeforeStretch(const SteppingPlan& plan, platform::Microseconds lastTime) {
  if (lastTime == platform::NoTimestamp) return false;
  const double frameDuration = 1e6 / std::max(plan.FrameRate, 1e-3);
  return static_cast<double>(lastTime) + 1e6 + 2 * frameDuration < static_cast<double>(plan.RangeEnd);
}

std::string EndedEarlyText(platform::Microseconds endedAt, std::int64_t made, std::int64_t planned) {
  return "The video ended at " + FormatLongTime(std::max<platform::Microseconds>(endedAt, 0)) +
         ", before the end of the stretch: " + std::to_string(made) + " of " + std::to_string(planned) +
         " pictures made.";
}

ExtractionResult ExtractFrames(FrameSource& source, const ExtractionSettings& settings, FrameList& frames,
                               ConversionEvents& events, std::atomic<bool>& extractCancel) {
  ExtractionResult result;
  extractCancel = false;
  frames.clear();

  const double frameRate = settings.FrameRate > 0 ? settings.FrameRate : std::max(settings.ClipFrameRate, 1);
  result.Plan = PlanStepping(settings.RangeStart, settings.RangeEnd, frameRate, settings.IPS);
  events.LetEventsRun();
  const std::int64_t limit = result.Plan.Limit;
  // Progress counts the pictures from the seek target, or from the stretch's start alone.
  const std::int64_t shownTotal = settings.StretchOnly ? result.Plan.RangeFrameCount + 1 : limit;
  std::int64_t notShown = 0;  // pictures of the pre-roll counted on the calling thread
  events.StageStarted(Stage::Extracting, shownTotal);

  std::int64_t decoded = 0;  // pictures counted from the seek target
  StretchReader reader(source, result.Plan,
                       settings.StretchOnly ? StretchReader::Start::AtStretch : StretchReader::Start::AtSeekTarget);
  StretchStepper stepper(result.Plan);
  Keeper keeper(settings);
  // The calling thread decodes; thumbnails and kept pictures are made on the pipeline's
  // workers; each picture's entry joins the list, and is counted and reported, in frame order
  // by its delivery, which does what one pass of a plain loop did after the decoding.
  PicturePool pool;  // outlives the pipeline, whose workers give frames back to it
  FramePipeline pipeline(WorkerThreadsFor(settings.Threads), [&events] { events.LetEventsRun(); });
  std::int64_t decodedAhead = 0;  // the calling thread's count, ahead of the deliveries'
  bool videoEnded = false;
  platform::Microseconds lastTime = platform::NoTimestamp;
  // Decoder failures reach the deliveries in their place, after the pictures before them.
  auto failAfterEarlierPictures = [&pipeline](std::exception_ptr error) {
    pipeline.Submit(nullptr, [error](std::exception_ptr) -> bool { std::rethrow_exception(error); });
  };
  try {
    while (!extractCancel && !pipeline.Stopped()) {
      StretchStepper::Verdict verdict;
      try {
        if (!reader.Next()) {
          videoEnded = true;
          break;
        }
        verdict = stepper.Next(source.FrameTime());
        lastTime = static_cast<platform::Microseconds>(stepper.LastTime());  // also for pictures without a time
      } catch (...) {
        failAfterEarlierPictures(std::current_exception());
        break;
      }
      if (verdict == StretchStepper::Verdict::Before) {
        pipeline.Submit(nullptr, [&](std::exception_ptr) {
          if (extractCancel) return false;
          events.LetEventsRun();
          return !extractCancel;
        });
        continue;
      }
      if (settings.StretchOnly && stepper.LastBeforeStart()) ++notShown;
      const std::int64_t hidden = settings.StretchOnly ? notShown : 0;
      if (verdict == StretchStepper::Verdict::Skip) {  // decoded but never converted
        ++decodedAhead;
        pipeline.Submit(nullptr, [&, hidden](std::exception_ptr) {
          if (extractCancel) return false;
          ++decoded;
          events.Progress(Stage::Extracting, decoded - hidden, shownTotal);
          events.LetEventsRun();
          return !extractCancel;
        });
        continue;
      }
      if (decodedAhead > limit) break;
      auto grab = std::make_shared<Grab>();
      grab->Entry.Time = stepper.LastTime();
      grab->Entry.Included = stepper.LastIncluded();
      if (settings.MakeThumbnails)
        grab->Entry.Thumbnail = platform::Picture(kThumbnailWidth, std::max(settings.StripHeight, 1), 32);
      grab->Keep = keeper.On() && grab->Entry.Included;
      if (settings.MakeThumbnails || grab->Keep) {
        try {
          std::shared_ptr<platform::Picture> frame = pool.Take();
          // A picture that cannot be copied keeps its black thumbnail and is not kept.
          if (source.CopyFrameTo(*frame) && !frame->empty()) grab->Frame = std::move(frame);
        } catch (...) {
          failAfterEarlierPictures(std::current_exception());
          break;
        }
      }
      FramePipeline::Work work;
      std::int64_t bytes = 0;
      if (grab->Frame) {
        bytes = static_cast<std::int64_t>(grab->Frame->byteCount());
        work = [grab, &keeper, &pool, &look = settings.Look, stripHeight = settings.StripHeight,
                thumbnail = settings.MakeThumbnails] {
          std::shared_ptr<platform::Picture> frame = std::move(grab->Frame);
          struct GiveBack {
            PicturePool& pool;
            std::shared_ptr<platform::Picture>& frame;
            ~GiveBack() { pool.Give(std::move(frame)); }
          } giveBack{pool, frame};
          // The output picture, when it is kept or when the thumbnail shows it: the strip shows
          // the frames as the output will be, an effect at the output's scale included.
          const bool sized = look.Width > 0 && look.Height > 0;
          platform::Picture made;
          const bool shaped = effects::EffectTag(look.Effect) != 0 || !(look.Crop == CropRect{}) || !(look.Text == Overlays{});
          if (sized && (grab->Keep || (thumbnail && shaped))) {
            // A picture that cannot be made is left to the generation, which reports it.
            try {
              made = PrepareFrame(*frame, look, grab->Entry.Time);
            } catch (const std::exception&) {
              made = platform::Picture();
            }
          }
          if (thumbnail) {
            if (!made.empty()) {
              MakeThumbnail(made, made.width(), made.height(), "None", stripHeight, grab->Entry.Thumbnail);
            } else {
              MakeThumbnail(*frame, sized ? look.Width : frame->width(), sized ? look.Height : frame->height(),
                            look.Effect, stripHeight, grab->Entry.Thumbnail);
            }
          }
          pool.Give(std::move(frame));
          FramePipeline::InputReleased();
          if (grab->Keep && !made.empty()) {
            try {
              grab->Prepared = keeper.Make(std::move(made));
            } catch (const std::exception&) {
            }
          }
        };
      }
      pipeline.Submit(
          std::move(work),
          [&, grab, hidden](std::exception_ptr error) {
            if (extractCancel) return false;
            if (grab->Prepared) keeper.Keep(grab->Entry, std::move(grab->Prepared), frames);
            if (error) std::rethrow_exception(error);
            frames.push_back(std::move(grab->Entry));
            events.Progress(Stage::Extracting, std::max<std::int64_t>(decoded - hidden, 0), shownTotal);
            ++decoded;
            events.LetEventsRun();
            return !extractCancel;
          },
          bytes);
      ++decodedAhead;
      // The first picture kept past the end still joins the list (excluded), as the strip's
      // first picture past the stretch would; nothing after it can be included.
      if (settings.StretchOnly && stepper.LastPastEnd()) break;
    }
    pipeline.Finish();
  } catch (const std::bad_alloc&) {
    result.OutOfMemory = true;
    result.Error = "out of memory";
  } catch (const std::exception& error) {
    // A failure of the decoder or the resampler ends the collection as a failed decode does;
    // what was collected stays and is marked as usual.
    result.Error = error.what();
  }
  pipeline.Discard();

  // A stop that ended the reading itself (Ctrl-C while a read waited) is heard here, so the
  // collection counts as stopped rather than as a video that ended.
  events.LetEventsRun();
  result.PlannedPictures = PlannedPictureCount(result.Plan);
  if (videoEnded && !result.Cancelled && !extractCancel && result.Error.empty() &&
      EndedBeforeStretch(result.Plan, lastTime)) {
    result.VideoEndedEarly = true;
    result.VideoEndedAt = lastTime;
  }
  result.Decoded = decoded;
  result.Counters = CountersOf(frames);
  result.Cancelled = extractCancel;
  result.KeptFrames =
      settings.KeepFrames && PreparedForAll(frames, settings.Look, settings.Reduce ? &*settings.Reduce : nullptr);
  return result;
}

}  // namespace output
