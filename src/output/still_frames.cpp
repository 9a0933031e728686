/*
 * Removes near-duplicate frames from a frame list by comparing each included entry with the last
 * one kept, through RemoveStillFrames and a callback that fetches and compares pictures.
 * EntryPictures supplies those pictures: the ones already prepared on the entries when all of them
 * match the current look, otherwise the clip decoded again with the stepping plan that generation
 * uses, each kept frame prepared as it is reached. Holds, Included and Cut are written back only
 * after every comparison has finished, so a cancel or an error leaves the list untouched.
 */
#include "output/still_frames.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "output/frame_edits.h"
#include "output/frame_stepping.h"
#include "output/picture_ops.h"

namespace output {

namespace {

// Heard from the cancel flag in the middle of the comparisons.
struct StopHeard {};

// The output pictures of the included entries, in strip order: the kept ones, or the stretch
// decoded again. Holds no more than the pictures asked for last.
class EntryPictures {
 public:
  EntryPictures(FrameSource& source, const FrameList& frames, const GenerationSettings& settings)
      : source_(source), frames_(frames), look_(LookOf(settings)) {
    // Excluded entries do not matter; a single included entry without a matching, unreduced
    // prepared picture makes every entry be decoded again.
    kept_ = std::all_of(frames.begin(), frames.end(), [this](const FrameEntry& entry) {
      return !entry.Included || (entry.Prepared && entry.Prepared->Look == look_ && !entry.Prepared->Reduced);
    });
    if (kept_) return;
    // A FrameRate of 0 or less falls back to the clip's rate, and to at least 1.
    const double rate = settings.FrameRate > 0 ? settings.FrameRate : std::max(settings.ClipFrameRate, 1);
    const SteppingPlan plan = PlanStepping(settings.RangeStart, settings.RangeEnd, rate, settings.IPS);
    reader_ = std::make_unique<StretchReader>(
        source, plan, settings.StretchOnly ? StretchReader::Start::AtStretch : StretchReader::Start::AtSeekTarget);
    stepper_ = std::make_unique<StretchStepper>(plan);
  }

  // The picture of entry `index`; asked for in growing order, except that `keep` (asked for
  // before) stays at hand.
  const platform::Picture& Get(std::size_t index, std::size_t keep) {
    if (kept_) return frames_[index].Prepared->Picture;
    // Everything but index and keep is dropped, so at most two prepared pictures are alive; map
    // nodes do not move, so a reference returned for keep stays valid across this call.
    for (auto it = held_.begin(); it != held_.end();) it = it->first == index || it->first == keep ? std::next(it) : held_.erase(it);
    if (const auto found = held_.find(index); found != held_.end()) return found->second;
    // Entry k of the list is the k-th picture the stepping keeps, as in generation.
    for (;;) {
      if (!reader_->Next()) throw std::runtime_error("the video ended before the frames of the strip were reached");
      if (stepper_->Next(source_.FrameTime()) != StretchStepper::Verdict::Keep) continue;
      const std::size_t at = next_++;
      // Kept pictures before index are read but neither copied nor prepared; passing index without
      // having held it means the entry was asked for out of order, which throws.
      if (at < index) continue;
      if (at > index) throw std::runtime_error("the frames of the strip were not met again");
      platform::Picture decoded;
      if (!source_.CopyFrameTo(decoded) || decoded.empty()) throw std::runtime_error("a frame could not be copied");
      // The picture is stored before it is returned, so the caller's reference points into held_.
      return held_[index] = PrepareFrame(decoded, look_, stepper_->LastTime());
    }
  }

 private:
  FrameSource& source_;
  const FrameList& frames_;
  FrameLook look_;
  bool kept_ = false;
  std::unique_ptr<StretchReader> reader_;
  std::unique_ptr<StretchStepper> stepper_;
  std::size_t next_ = 0;  // the list index of the next picture the stepping keeps
  std::map<std::size_t, platform::Picture> held_;
};

}  // namespace

bool StillThresholdValid(double threshold) {
  return threshold >= kMinStillThreshold && threshold <= kMaxStillThreshold;
}

StillFramesResult RemoveStillEntries(FrameSource& source, FrameList& frames, const GenerationSettings& settings,
                                     double threshold, ConversionEvents& events, const std::atomic<bool>& cancel) {
  StillFramesResult result;
  if (!StillThresholdValid(threshold)) throw std::invalid_argument("still-frame threshold outside 0 to 100");
  TimedFrames strip;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].Included) strip.push_back(TimedFrame{static_cast<std::int64_t>(i), std::max(frames[i].Hold, 1)});
  // Fewer than two included entries leave nothing to compare.
  if (strip.size() < 2) return result;

  TimedFrames kept;
  try {
    EntryPictures pictures(source, frames, settings);
    // One comparison per entry after the first at most, which is the step count that progress
    // reports against.
    const std::int64_t total = static_cast<std::int64_t>(strip.size()) - 1;
    std::int64_t compared = 0;
    events.StageStarted(Stage::Decoding, total);
    kept = RemoveStillFrames(
        strip,
        [&](std::int64_t keptIndex, std::int64_t next) {
          // The kept picture is fetched first and passed as keep in the second call, so both
          // references stay valid while they are compared.
          const platform::Picture& a = pictures.Get(static_cast<std::size_t>(keptIndex), static_cast<std::size_t>(keptIndex));
          const platform::Picture& b = pictures.Get(static_cast<std::size_t>(next), static_cast<std::size_t>(keptIndex));
          const double difference = PictureDifference(a, b);
          events.Progress(Stage::Decoding, ++compared, total);
          events.LetEventsRun();
          // Cancel is checked after each comparison; StopHeard unwinds out of RemoveStillFrames
          // before anything is written back.
          if (cancel.load()) throw StopHeard{};
          return difference;
        },
        threshold);
  } catch (const StopHeard&) {
    result.Cancelled = true;
    return result;
  } catch (const std::exception& error) {
    // Decoder and other failures are reported as text, and the return comes before the write-back
    // below.
    result.Error = error.what();
    return result;
  }

  // Indexed by list position; an entry missing from kept stays at 0 and is cut, so if only entry 3
  // of entries 3, 4 and 5 is kept, 4 and 5 are excluded and Removed is 2.
  std::vector<int> hold(frames.size(), 0);
  for (const TimedFrame& frame : kept) hold[static_cast<std::size_t>(frame.Frame)] = frame.Delay;
  for (const TimedFrame& frame : strip) {
    FrameEntry& entry = frames[static_cast<std::size_t>(frame.Frame)];
    const int held = hold[static_cast<std::size_t>(frame.Frame)];
    if (held > 0) {
      entry.Hold = held;
    } else {
      entry.Included = false;
      entry.Cut = true;
      ++result.Removed;
    }
  }
  return result;
}

}  // namespace output
