#include "output/generation.h"

#include <algorithm>
#include <new>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "gif/frame_compression.h"
#include "gif/gif_image.h"
#include "gif/global_color_table.h"
#include "gif/gif_stream_writer.h"
#include "gif/hifi_encoder.h"
#include "gif/hifi_fit.h"
#include "gif/optimize.h"
#include "output/animation_file.h"
#include "output/extraction.h"
#include "output/frame_pipeline.h"
#include "output/output_timeline.h"
#include "output/frame_stepping.h"
#include "output/output_naming.h"
#include "output/picture_metrics.h"
#include "output/picture_ops.h"
#include "output/real_time_delays.h"
#include "output/still_writer.h"
#include "output/strip_palette.h"
#include "output/tv_wall.h"
#include "palette/color_reduction.h"
#include "platform/atomic_file.h"
#include "platform/scratch_file.h"
#include "platform/write_failure.h"

namespace output {

namespace {

// Thrown from the GIF writer's progress handler when a stop was asked for while writing.
struct StopHeard : std::exception {
  const char* what() const noexcept override { return "stopped"; }
};

// What a failure says when memory ran out.
constexpr const char* kOutOfMemory = "out of memory";

// The largest side a GIF logical screen or frame can have: the format stores sides in 16 bits.
constexpr std::int64_t kMaxGifSide = 65535;

palette::DitherKind DitherFor(const GenerationSettings& settings) {
  return settings.DitherColor ? palette::DitherKind::DitherFloydSteinberg : palette::DitherKind::DitherNone;
}

// Clears GenerationRunning however the run ends.
struct RunningFlag {
  explicit RunningFlag(GenerationState& state) : state_(state) { state_.GenerationRunning = true; }
  ~RunningFlag() { state_.GenerationRunning = false; }
  GenerationState& state_;
};

// One pass of the frame loop as the calling thread decoded it, and what a worker made of it.
struct Pass {
  enum class Kind { Leave, Nothing, Picture };
  Kind What = Kind::Nothing;
  std::exception_ptr DecodeError;     // the decoder failed before a picture was reached
  std::shared_ptr<const PreparedFrame> KeptFrame;  // the extraction's picture (runs from kept frames)
  const platform::Picture* Kept = nullptr;
  std::shared_ptr<platform::Picture> Frame;    // the decoded frame, until the worker is done
  bool Copied = false;
  std::exception_ptr CopyError;
  platform::Picture Picture;          // the decoded frame made into the output picture
  std::exception_ptr PrepareError;
  platform::Picture Indexed;          // the picture reduced as the document would reduce it
  bool Reduced = false;
  bool VideoEnded = false;            // the source ran out at this pass
  bool HasTime = false;               // a picture was decoded: the time the stepper gave it
  platform::Microseconds LastTime = platform::NoTimestamp;
};

// One run: the state that the frame loop, the frame decoration and the finish share.
class Generation {
 public:
  Generation(FrameSource& source, const FrameList& frames, const GenerationSettings& settings,
             ConversionEvents& events, GenerationState& state)
      : source_(source), frames_(frames), s_(settings), cb_(events), state_(state) {}

  GenerationResult Run();
  // What the run did so far (for a failure that ends it early).
  GenerationResult Partial() const { return result_; }

 private:
  bool CheckDestination();
  std::optional<std::string> CheckSizes() const;
  std::optional<std::string> CheckSpillSpace() const;
  void FrameLoop();
  bool Produce(Pass& pass, int& pictures);
  void Work(Pass& pass);
  bool Deliver(Pass& pass);
  void RunPass(Pass& pass, bool& leave);
  void NoteEarlyEnd();
  bool MayWrite(const std::string& name, bool& leave);
  void Emit(const platform::Picture& picture, const std::string& name, Pass* pass = nullptr);
  void AddAnimatedFrame(const platform::Picture& picture, Pass* pass);
  void PlanTimeline();
  void WriteDue(int reached);
  // Adds the picture as a frame, reduced with the run's settings unless already indexed.
  int AppendIndexed(const platform::Picture& picture);
  void AppendTimed(const platform::Picture& picture, std::uint32_t delay);
  void Decorate(gif::TGIFSubImage& frame, bool first, std::uint32_t delay);
  void Spill(const platform::Picture& band);
  // The delay of frame `index` in hundredths: its real-time delay, else the delay field's.
  std::uint32_t FrameDelay(int index) const {
    if (realDelays_.empty()) return delay_.Hundredths;
    const std::size_t at = std::min(static_cast<std::size_t>(index), realDelays_.size() - 1);
    return static_cast<std::uint32_t>(realDelays_[at]);
  }
  void FinishAnimatedGif();
  void FinishBestQuality();
  void FinishHighFidelity();
  void SaveDocument();
  void GifWritten(const std::string& name, std::vector<int> delays);
  void AddStreamedFrame(const platform::Picture& picture, const std::string& name, Pass* pass);
  void FinishAnimation();
  void Fail(const std::string& what) {
    ++result_.Failed;
    result_.Failures.push_back(what);
  }
  // The file name was taken while its picture was made: that file stays, as a refused
  // overwrite leaves it.
  void KeepExisting(const std::string& name) {
    ++result_.Declined;
    result_.KeptExisting.push_back(name);
  }
  bool Cancelled() const { return state_.GenerationCancel.load(); }
  void ReportEnd();
  void Refuse(NoticeCode code, const std::string& text, GenerationOutcome outcome) {
    cb_.Notify(Notice{code, text});
    result_.Outcome = outcome;
    result_.Message = text;
  }

  FrameSource& source_;
  const FrameList& frames_;
  // The Included flags as they were when the run started: the strip may change meanwhile.
  std::vector<bool> included_;
  const GenerationSettings& s_;
  ConversionEvents& cb_;
  GenerationState& state_;
  GenerationResult result_;

  std::string folderPrefix_;
  std::string base_;
  std::string ext_;
  bool animated_ = false;
  bool streamed_ = false;   // animated WebP, APNG or AVIF: frames go to animation_
  std::unique_ptr<AnimationFile> animation_;
  bool bestStrip_ = false;  // best-quality animated GIF without TV Wall: frames collect in a strip
  bool hifi_ = false;       // High Fidelity animated GIF: frames collect in hifiFrames_
  std::vector<platform::Picture> hifiFrames_;
  std::unique_ptr<gif::THifiPalettePlanner> hifiPlanner_;  // palettes worked out while frames are decoded
  FidelityTally tally_;  // with Measure: the unreduced frames against what the GIF shows
  bool singleFile_ = false;
  int width_ = 0;
  int height_ = 0;
  int total_ = 0;
  int number_ = 0;
  std::size_t listIndex_ = 0;
  std::unique_ptr<StretchReader> reader_;
  std::unique_ptr<StretchStepper> stepper_;
  std::unique_ptr<gif::TGIFImage> document_;
  // The best-quality frames, bands_ of them so far, on their way into one palette, in order:
  // a kept picture of the list (held until the GIF is written), or, where keptBands_ holds
  // none, the next record of the scratch file beside the output (the frame's bucket codes, or
  // its pixels when the run measures), so the frames take no memory however many they are.
  std::unique_ptr<StripPalette> palette_;
  std::vector<std::shared_ptr<const PreparedFrame>> keptBands_;
  std::unique_ptr<platform::ScratchFile> spill_;
  std::vector<std::uint16_t> codes_;
  int bands_ = 0;
  // A write failed in a way every later write to the folder would repeat (a full disk): the
  // run writes nothing more.
  bool writesFailForGood_ = false;
  platform::Picture wall_;
  bool wallPending_ = false;
  bool mayReplace_ = false;  // the file being made existed and may be replaced (asked, or all allowed)
  bool videoEnded_ = false;  // the source ran out while pictures were still due
  platform::Microseconds lastTime_ = platform::NoTimestamp;  // frames drawn onto the wall since it was last written
  std::unique_ptr<TvWallCursor> cursor_;
  std::string passName_;  // the file name built in the current pass, for its failure message
  GifDelay delay_;
  std::vector<int> realDelays_;  // with RealTime: the delay of each frame, in hundredths
  FrameLook look_;
  bool prepared_ = false;  // every included entry holds its picture: nothing is decoded
  // Animated GIF frames are reduced on the workers, with the run's reduction settings.
  bool reduceAhead_ = false;
  palette::ReductionMode reduction_ = palette::ReductionMode::ReduceOptimized;
  palette::DitherKind dither_ = palette::DitherKind::DitherNone;
  unsigned paletteBits_ = 8;
  PicturePool pool_;
  // An animation whose timing was edited: its frames as picture numbers (the included entries
  // counted in strip order) with their delays; empty when every picture is written as it comes
  // with the one delay.
  TimedFrames timeline_;
  std::vector<std::size_t> lastUse_;  // per picture number: its last place in timeline_
  std::size_t nextInTimeline_ = 0;    // the first frame of timeline_ not written yet
  // Pictures made before their place in the timeline comes (a reversed animation holds them all).
  std::map<std::int64_t, platform::Picture> waiting_;
  // Best quality and High Fidelity: the picture number of each frame collected.
  std::vector<int> collectedNumbers_;
};

bool Generation::CheckDestination() {
  if (!s_.ToFolder) {
    folderPrefix_ = FolderPrefix(FolderOf(s_.VideoPath));
    return true;
  }
  if (s_.DestinationFolder.empty()) {
    Refuse(NoticeCode::NoFolder, NoticeText(NoticeCode::NoFolder), GenerationOutcome::NoFolder);
    return false;
  }
  std::error_code error;
  const std::filesystem::path folder(s_.DestinationFolder);
  if (!std::filesystem::is_directory(folder, error)) {
    // One level only, as the system's create-directory call does.
    error.clear();
    const bool created = std::filesystem::create_directory(folder, error);
    if (!created || error) {
      Refuse(NoticeCode::FolderUnusable, NoticeText(NoticeCode::FolderUnusable), GenerationOutcome::FolderUnusable);
      return false;
    }
  }
  folderPrefix_ = FolderPrefix(s_.DestinationFolder);
  return true;
}

// Refuses, before anything is allocated, a picture the run would need that cannot be held
// in memory or stored in the chosen format.
std::optional<std::string> Generation::CheckSizes() const {
  for (double value : {s_.PicWidth, s_.PicHeight, s_.Rows, s_.Columns, s_.Spacing})
    if (!std::isfinite(value)) return std::string("The output size and TV Wall values must be numbers.");
  const std::int64_t width = RoundClamped(s_.PicWidth);
  const std::int64_t height = RoundClamped(s_.PicHeight);
  const bool gifFile = s_.Format == OutputFormat::AnimatedGif || s_.Format == OutputFormat::StillGif;
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX ||
      width * height > platform::Picture::kMaxPixels)
    return "The output size " + SizeText(width, height) + " is too large: a picture may hold at most " +
           std::to_string(platform::Picture::kMaxPixels) + " pixels.";
  if (s_.TvWall) {
    const TvWallGeometry wall = ComputeTvWall(s_.PicWidth, s_.PicHeight, s_.Rows, s_.Columns, s_.Spacing);
    if (wall.Width <= 0 || wall.Height <= 0 || wall.Cells <= 0 || wall.Width > INT32_MAX || wall.Height > INT32_MAX)
      return "The TV Wall of " + SizeText(wall.Width, wall.Height) + " pixels cannot be made.";
    if (wall.Width > platform::Picture::kMaxPixels / wall.Height)
      return "The TV Wall picture of " + SizeText(wall.Width, wall.Height) +
             " pixels is too large: a picture may hold at most " + std::to_string(platform::Picture::kMaxPixels) +
             " pixels.";
    if (gifFile && (wall.Width > kMaxGifSide || wall.Height > kMaxGifSide))
      return "The TV Wall picture of " + SizeText(wall.Width, wall.Height) +
             " pixels is too large for a GIF file, which stores at most 65535 pixels on a side.";
    // The still writers' own limits, known before any frame is decoded.
    if (!animated_ && !streamed_) {
      const std::string problem = StillSizeProblem(wall.Width, wall.Height, s_.Format);
      if (!problem.empty()) return "The TV Wall: " + problem;
    }
    if (const auto format = AnimationFormatOf(s_.Format)) {
      const std::string problem = AnimationSizeProblem(*format, wall.Width, wall.Height);
      if (!problem.empty()) return "The TV Wall: " + problem;
    }
    return std::nullopt;
  }
  if (gifFile && (width > kMaxGifSide || height > kMaxGifSide))
    return "The output size " + SizeText(width, height) +
           " is too large for a GIF file, which stores at most 65535 pixels on a side.";
  if (!animated_ && !streamed_) {
    const std::string problem = StillSizeProblem(width, height, s_.Format);
    if (!problem.empty()) return problem;
  }
  if (const auto format = AnimationFormatOf(s_.Format)) {
    const std::string problem = AnimationSizeProblem(*format, width, height);
    if (!problem.empty()) return problem;
    // With a size limit every frame is held until the quality that fits is known.
    if (s_.MaxBytes > 0 && width * height > 0 &&
        static_cast<std::int64_t>(total_) > platform::Picture::kMaxPixels / (width * height))
      return "The " + std::to_string(total_) + " frames of " + SizeText(width, height) +
             " pixels are too many to hold while the quality that fits the size is searched for: at most " +
             std::to_string(platform::Picture::kMaxPixels) + " pixels in all. Choose fewer frames or a smaller size.";
  }
  if (hifi_ && width * height > 0 &&
      static_cast<std::int64_t>(total_) > platform::Picture::kMaxPixels / (width * height))
    return "The " + std::to_string(total_) + " frames of " + SizeText(width, height) +
           " pixels are too many to choose one palette over: at most " + std::to_string(platform::Picture::kMaxPixels) +
           " pixels in all. Choose fewer frames, a smaller size or another GIF quality.";
  return std::nullopt;
}

// Decoded best-quality frames wait on disk beside the output until their palette is chosen:
// refused at once when they could not all fit there.
std::optional<std::string> Generation::CheckSpillSpace() const {
  if (!bestStrip_ || prepared_ || total_ == 0 || width_ <= 0 || height_ <= 0) return std::nullopt;
  const std::string folder = FolderOf(OutputFileName(folderPrefix_, base_, ext_, false, 0, total_));
  const std::int64_t room = s_.StripBudgetBytes > 0 ? s_.StripBudgetBytes : FreeSpaceBytes(folder);
  if (room < 0) return std::nullopt;  // not known: a full disk is met and said when it comes
  const std::int64_t frameBytes = static_cast<std::int64_t>(width_) * height_ * (s_.Measure ? 3 : 2);
  if (static_cast<std::int64_t>(total_) <= room / frameBytes) return std::nullopt;
  return "The " + std::to_string(total_) + " frames of " + SizeText(width_, height_) + " pixels need " +
         std::to_string(total_ * frameBytes) + " bytes beside the output while their palette is chosen, and " +
         std::to_string(room) + " are free there. Choose fewer frames, a smaller size or another GIF quality.";
}

GenerationResult Generation::Run() {
  result_.DelayText = s_.DelayText;
  state_.OverwriteAll = false;
  if (!CheckDestination()) return result_;

  animated_ = s_.Format == OutputFormat::AnimatedGif;
  streamed_ = AnimationFormatOf(s_.Format).has_value();
  singleFile_ = animated_ || streamed_ || s_.TvWall;
  bestStrip_ = animated_ && s_.Quality == GifQuality::BestQuality && !s_.TvWall;
  hifi_ = animated_ && s_.Quality == GifQuality::HighFidelity;
  ext_ = ExtensionFor(s_.Format);
  base_ = OutputBaseName(s_.VideoPath);

  included_.reserve(frames_.size());
  for (const FrameEntry& entry : frames_) included_.push_back(entry.Included);
  total_ = static_cast<int>(std::count(included_.begin(), included_.end(), true));
  if (animated_ && !s_.TvWall) PlanTimeline();
  // A name the folder cannot take would fail every picture alike: refused once, before any
  // decoding. (A wall has at most its cells, but its one file has no number.)
  if (const std::string problem = NameLengthProblem(folderPrefix_, base_, ext_, !singleFile_, total_); !problem.empty()) {
    result_.PictureTotal = total_;
    Refuse(NoticeCode::TooLarge, problem, GenerationOutcome::Refused);
    return result_;
  }
  if (const auto refusal = CheckSizes()) {
    result_.PictureTotal = total_;
    Refuse(NoticeCode::TooLarge, *refusal, GenerationOutcome::Refused);
    return result_;
  }
  width_ = static_cast<int>(RoundClamped(s_.PicWidth));
  height_ = static_cast<int>(RoundClamped(s_.PicHeight));
  look_ = LookOf(s_);
  const std::optional<FrameReduction> reducedAhead = ReductionAhead(s_);
  prepared_ = PreparedForAll(frames_, look_, reducedAhead ? &*reducedAhead : nullptr);
  result_.FromKeptFrames = prepared_;
  if (const auto refusal = CheckSpillSpace()) {
    result_.PictureTotal = total_;
    Refuse(NoticeCode::TooLarge, *refusal, GenerationOutcome::Refused);
    return result_;
  }

  if (!prepared_) {
    const double rate = s_.FrameRate > 0 ? s_.FrameRate : std::max(s_.ClipFrameRate, 1);
    const SteppingPlan plan = PlanStepping(s_.RangeStart, s_.RangeEnd, rate, s_.IPS);
    reader_ = std::make_unique<StretchReader>(
        source_, plan, s_.StretchOnly ? StretchReader::Start::AtStretch : StretchReader::Start::AtSeekTarget);
    stepper_ = std::make_unique<StretchStepper>(plan);
  }
  state_.GenerationCancel = false;
  delay_ = ReadDelay(s_.DelayText);
  if (animated_ && s_.RealTime && total_ > 0)
    realDelays_ = RealTimeDelays(total_, s_.IPS, static_cast<double>(s_.RangeEnd - s_.RangeStart) / 1e6);

  if (animated_) {
    document_ = std::make_unique<gif::TGIFImage>();
    reduceAhead_ = !bestStrip_ && !hifi_ && !s_.TvWall;
    reduction_ = ReductionFor(s_.Quality);
    dither_ = DitherFor(s_);
  }
  if (streamed_) {
    animation_ = std::make_unique<AnimationFile>(s_);
    // An animated PNG's palette is applied on the workers, as a GIF's fixed palettes are.
    if (animation_->Reduction() && !s_.TvWall) {
      reduceAhead_ = true;
      reduction_ = animation_->Reduction()->Mode;
      dither_ = animation_->Reduction()->Dither;
      paletteBits_ = animation_->Reduction()->PaletteBits;
    }
  }
  if (bestStrip_) palette_ = std::make_unique<StripPalette>(width_, height_);
  if (s_.TvWall) {
    const TvWallGeometry wall = ComputeTvWall(s_.PicWidth, s_.PicHeight, s_.Rows, s_.Columns, s_.Spacing);
    wall_ = platform::Picture(static_cast<int>(wall.Width), static_cast<int>(wall.Height), 24);
    wall_.fill(255);
    cursor_ = std::make_unique<TvWallCursor>(s_.PicWidth, s_.PicHeight, s_.Rows, s_.Columns, s_.Spacing);
    if (total_ >= wall.Cells) total_ = static_cast<int>(wall.Cells);
  }
  result_.PictureTotal = total_;
  cb_.StageStarted(Stage::Decoding, total_);
  cb_.LetEventsRun();

  FrameLoop();

  if (Cancelled()) {
    result_.Outcome = GenerationOutcome::Cancelled;
    return result_;
  }
  if (result_.Declined == 0 && animated_ && number_ > 0 && !writesFailForGood_) {
    FinishAnimatedGif();
  }
  if (result_.Declined == 0 && streamed_ && number_ > 0) FinishAnimation();
  animation_.reset();  // an animation not finished leaves nothing behind
  palette_.reset();
  keptBands_.clear();
  spill_.reset();
  wall_ = platform::Picture();
  document_.reset();
  // A stop heard while the GIF is finished, before the file is in place, writes nothing and the
  // run ends as a cancelled one; once the file is in place the run is complete, and reported so.
  const bool finalFileWritten = (animated_ || streamed_) && !result_.Written.empty();
  if (Cancelled() && !finalFileWritten) {
    result_.Outcome = GenerationOutcome::Cancelled;
    return result_;
  }
  if (result_.Outcome == GenerationOutcome::DoesNotFit) {
    return result_;  // the notice was given; nothing was written to offer
  }
  NoteEarlyEnd();
  ReportEnd();
  cb_.LetEventsRun();
  return result_;
}

// The end of a run: the finish question when every picture was produced; when some failed, a
// notice with the count and the first reason (offering the folder only when a file was
// written); nothing when nothing was written because the user declined it.
void Generation::ReportEnd() {
  if (result_.Failed > 0) {
    cb_.LetEventsRun();
    const std::string notice = FailureNotice(result_, animated_);
    if (result_.Written.empty()) {
      cb_.Notify(Notice{NoticeCode::PicturesFailed, notice});
      return;
    }
    cb_.Finished(Notice{NoticeCode::PicturesFailed, notice + "\r" + kOpenFolderLine}, FolderOf(result_.Written.back()));
    return;
  }
  if (result_.Written.empty()) return;
  cb_.LetEventsRun();
  std::string text = NoticeText(NoticeCode::Finished);
  if (result_.VideoEndedEarly) {
    text.append(1, '\r').append(EndedEarlyText(result_.VideoEndedAt, result_.PicturesMade, result_.PlannedPictures));
  }
  cb_.Finished(Notice{NoticeCode::Finished, text}, FolderOf(state_.LastOutputPath));
}

void Generation::FrameLoop() {
  // The calling thread decodes (or takes the kept pictures); workers make the output
  // pictures; each pass is then delivered in frame order and does everything else a pass of
  // the plain loop does, so names, questions, progress and files come as they always did.
  FramePipeline pipeline(WorkerThreadsFor(s_.Threads), [this] { cb_.LetEventsRun(); });
  int pictures = 0;  // pictures reached by the calling thread, ahead of the deliveries
  bool more = true;
  while (more && !pipeline.Stopped() && !Cancelled()) {
    auto pass = std::make_shared<Pass>();
    more = Produce(*pass, pictures);
    FramePipeline::Work work;
    std::int64_t bytes = 0;
    if (pass->What == Pass::Kind::Picture && (pass->Frame || reduceAhead_)) {
      if (pass->Frame) bytes = static_cast<std::int64_t>(pass->Frame->byteCount());
      work = [this, pass] { Work(*pass); };
    }
    pipeline.Submit(std::move(work), [this, pass](std::exception_ptr) { return Deliver(*pass); }, bytes);
  }
  pipeline.Finish();
  pipeline.Discard();
  // A stop that ended the reading itself (Ctrl-C while a read waited) is heard before the TV
  // Wall or the animated GIF is finished.
  cb_.LetEventsRun();
  result_.Processed = number_;
  // A wall whose last frame failed, or whose video ended early, still holds the frames drawn
  // so far: it is finished like any other output rather than lost.
  if (wallPending_ && !Cancelled() && result_.Declined == 0 && !writesFailForGood_) {
    wallPending_ = false;
    const std::string name = OutputFileName(folderPrefix_, base_, ext_, false, 0, total_);
    try {
      Emit(wall_, name);
    } catch (const platform::TargetExistsError&) {
      KeepExisting(name);
    } catch (const std::bad_alloc&) {
      result_.OutOfMemory = true;
      Fail(name + ": " + kOutOfMemory);
    } catch (const std::exception& error) {
      Fail(name + ": " + error.what());
    }
  }
}

// Records whether the video ended before the run's pictures were all made: during this run
// (the source ran out), or already while the frame list was built (the settings say so).
void Generation::NoteEarlyEnd() {
  const std::int64_t made = std::max(0, number_ - result_.Failed - result_.Declined);
  if (videoEnded_ && number_ < total_ && !prepared_) {
    result_.VideoEndedEarly = true;
    result_.VideoEndedAt = lastTime_;
    result_.PlannedPictures = std::max<std::int64_t>(total_, s_.PlannedPictures);
  } else if (s_.VideoEndedAt != platform::NoTimestamp) {
    result_.VideoEndedEarly = true;
    result_.VideoEndedAt = s_.VideoEndedAt;
    result_.PlannedPictures = s_.PlannedPictures;
  }
  if (result_.VideoEndedEarly) result_.PicturesMade = made;
}

// The decoding side of one pass: reaches the next entry of the list (decoding a frame unless
// the pictures were kept). False when no pass can follow this one.
bool Generation::Produce(Pass& pass, int& pictures) {
  try {
    if (prepared_) {
      if (listIndex_ >= included_.size()) {
        pass.What = Pass::Kind::Leave;
        return false;
      }
      const std::size_t index = listIndex_++;
      if (!included_[index]) return true;
      pass.What = Pass::Kind::Picture;
      // Held by the pass, so the picture lives on whatever the strip does meanwhile.
      pass.KeptFrame = frames_[index].Prepared;
      pass.Kept = &pass.KeptFrame->Picture;
      return ++pictures < total_;
    }
    if (!reader_->Next()) {
      pass.What = Pass::Kind::Leave;
      pass.VideoEnded = true;
      return false;
    }
    const StretchStepper::Verdict verdict = stepper_->Next(source_.FrameTime());
    pass.HasTime = true;
    pass.LastTime = stepper_->LastTime();  // also for pictures without a time
    if (verdict != StretchStepper::Verdict::Keep) return true;
    if (listIndex_ >= included_.size()) {
      pass.What = Pass::Kind::Leave;
      return false;
    }
    if (!included_[listIndex_++]) return true;
  } catch (...) {
    pass.DecodeError = std::current_exception();
    return false;
  }
  pass.What = Pass::Kind::Picture;
  try {
    std::shared_ptr<platform::Picture> frame = pool_.Take();
    pass.Copied = source_.CopyFrameTo(*frame) && !frame->empty();
    if (pass.Copied) pass.Frame = std::move(frame);
  } catch (...) {
    pass.CopyError = std::current_exception();
  }
  // Every picture the run wants has been reached: the loop ends with this one's pass.
  return ++pictures < total_;
}

// The worker's side of a pass: the output picture and, for an animated GIF, its reduction.
void Generation::Work(Pass& pass) {
  if (pass.Frame) {
    std::shared_ptr<platform::Picture> frame = std::move(pass.Frame);
    try {
      pass.Picture = PrepareFrame(*frame, look_, pass.LastTime);
    } catch (...) {
      pass.PrepareError = std::current_exception();
    }
    pool_.Give(std::move(frame));
    FramePipeline::InputReleased();
    if (pass.PrepareError) return;
  }
  const platform::Picture& picture = prepared_ ? *pass.Kept : pass.Picture;
  // Only what would be reduced when the frame is added (a picture the extraction kept
  // reduced is already indexed, 8 bits): a failure is left to that step, which meets it again.
  if (!reduceAhead_ || picture.empty() || picture.depth() == 8 || picture.width() > 0xFFFF || picture.height() > 0xFFFF)
    return;
  try {
    pass.Indexed = palette::ReducePicture(picture, reduction_, dither_, paletteBits_);
    pass.Reduced = true;
  } catch (...) {
    pass.Indexed = platform::Picture();
  }
}

bool Generation::Deliver(Pass& pass) {
  bool leave = false;
  try {
    RunPass(pass, leave);
  } catch (const platform::TargetExistsError&) {
    KeepExisting(passName_);
    leave = leave || singleFile_;
  } catch (const std::bad_alloc&) {
    // Memory ran out: later pictures would only fail the same way, so the run ends here.
    result_.OutOfMemory = true;
    Fail(passName_.empty() ? std::string(kOutOfMemory) : passName_ + ": " + kOutOfMemory);
    leave = true;
  } catch (const platform::WriteFailure& error) {
    Fail(passName_.empty() ? std::string(error.what()) : passName_ + ": " + error.what());
    // A full disk, a folder gone or read-only: every later picture would fail alike, so the
    // run ends at the first.
    if (error.Recurs()) writesFailForGood_ = true;
    if (writesFailForGood_ || number_ >= total_) leave = true;
  } catch (const std::exception& error) {
    Fail(passName_.empty() ? std::string(error.what()) : passName_ + ": " + error.what());
    // A failure before a picture was named is the decoder's, which ends the loop as a failed
    // decode does; nothing more is due either once every picture has been reached, nor once
    // the destination folder is gone (every later picture would fail the same way).
    std::error_code gone;
    if (writesFailForGood_ || passName_.empty() || number_ >= total_ || !std::filesystem::is_directory(FolderOf(passName_), gone))
      leave = true;
    // Nor once the animation's own file failed: it is gone, and every later frame with it.
    if (animation_ && animation_->Broken()) leave = true;
  }
  return !leave;
}

// Whether the file `name` may be written: asks before replacing a file, never replaces the
// video itself. Sets leave when the run is to end.
bool Generation::MayWrite(const std::string& name, bool& leave) {
  // A TV Wall file is asked about only for the first frame of the wall.
  const bool firstOfWall = !s_.TvWall || number_ == 1;
  std::error_code error;
  if (!firstOfWall) return true;
  // A file that is not there now is written only if it is still not there when it is put in
  // place: another run writing the same name meanwhile keeps its file.
  mayReplace_ = false;
  // The name itself, not what it leads to: a link to nothing is a name taken all the same.
  if (!std::filesystem::exists(std::filesystem::symlink_status(name, error))) return true;
  if (std::filesystem::equivalent(name, s_.VideoPath, error)) {
    // Replacing the video being converted (a GIF turned into a GIF beside itself) would lose
    // the user's file, so that one is refused whatever was answered before.
    ++result_.Declined;
    if (!result_.RefusedOwnInput) cb_.Notify(Notice{NoticeCode::OwnInput, NoticeText(NoticeCode::OwnInput)});
    result_.RefusedOwnInput = true;
    leave = singleFile_;
    return false;
  }
  if (state_.OverwriteAll) return mayReplace_ = true;
  const OverwriteAnswer answer = cb_.AskOverwrite(name);
  if (answer == OverwriteAnswer::YesToAll) state_.OverwriteAll = true;
  cb_.LetEventsRun();
  if (answer == OverwriteAnswer::Cancel) {
    ++result_.Declined;
    leave = true;
    return false;
  }
  if (answer == OverwriteAnswer::No) {
    ++result_.Declined;
    // A declined single file ends the run; a declined numbered picture is skipped.
    leave = singleFile_;
    return false;
  }
  if (singleFile_) state_.OverwriteAll = true;
  return mayReplace_ = true;
}

// The rest of one pass of the frame loop, in frame order; sets leave to end the loop.
void Generation::RunPass(Pass& pass, bool& leave) {
  passName_.clear();
  if (Cancelled()) {
    leave = true;
    return;
  }
  cb_.LetEventsRun();
  if (pass.DecodeError) std::rethrow_exception(pass.DecodeError);
  if (pass.HasTime) lastTime_ = pass.LastTime;
  if (pass.What == Pass::Kind::Leave) {
    if (pass.VideoEnded) videoEnded_ = true;
    leave = true;
    return;
  }
  if (pass.What == Pass::Kind::Nothing) return;

  const std::string name = OutputFileName(folderPrefix_, base_, ext_, !singleFile_, number_, total_);
  state_.LastOutputPath = name;
  passName_ = name;
  cb_.FileNamed(name);
  ++number_;
  cb_.Progress(Stage::Decoding, std::min(number_, total_), total_);

  if (!MayWrite(name, leave)) return;

  const platform::Picture* picture = pass.Kept;
  if (!prepared_) {
    if (pass.CopyError) std::rethrow_exception(pass.CopyError);
    if (!pass.Copied) throw std::runtime_error("The decoded frame could not be copied");
    if (pass.PrepareError) std::rethrow_exception(pass.PrepareError);
    picture = &pass.Picture;
  }
  cb_.LetEventsRun();

  if (s_.TvWall) {
    if (cursor_->Full()) {
      leave = true;
      return;
    }
    DrawPicture(wall_, *picture, static_cast<int>(cursor_->X()), static_cast<int>(cursor_->Y()));
    wallPending_ = true;
    cursor_->Advance();
    if (!cursor_->Full() && number_ < total_) return;
    wallPending_ = false;
    Emit(wall_, name);
  } else {
    Emit(*picture, name, &pass);
  }
  if (Cancelled() || number_ >= total_) leave = true;
}

void Generation::Emit(const platform::Picture& picture, const std::string& name, Pass* pass) {
  if (animated_) {
    AddAnimatedFrame(picture, pass);
    return;
  }
  if (streamed_) {
    AddStreamedFrame(picture, name, pass);
    return;
  }
  WriteStillPicture(picture, name, s_.Format, s_.Still, mayReplace_);
  result_.Written.push_back(name);
  cb_.FileWritten(name);
}

void Generation::AddAnimatedFrame(const platform::Picture& picture, Pass* pass) {
  const int pictureNumber = number_ - 1;
  if (hifi_) {
    // The palettes follow the frames in the order they are shown: an edited timing plans
    // them once that order is known.
    if (timeline_.empty()) {
      if (!hifiPlanner_) hifiPlanner_ = std::make_unique<gif::THifiPalettePlanner>(s_.Hifi);
      hifiPlanner_->Add(picture);
    }
    hifiFrames_.push_back(picture);
    collectedNumbers_.push_back(pictureNumber);
    if (!s_.RealTime) result_.DelayText = delay_.Text;
    return;
  }
  if (bestStrip_) {
    // Any other size or depth is drawn on black, as a band of one tall strip would hold it.
    // A kept picture stays in the list for the whole run; any other waits on disk.
    platform::Picture fitted;
    const platform::Picture* band = &picture;
    if (picture.depth() != 24 || picture.width() != width_ || picture.height() != height_) {
      fitted = platform::Picture(width_, height_, 24);
      DrawPicture(fitted, picture, 0, 0);
      band = &fitted;
    }
    const bool kept = band == &picture && pass != nullptr && pass->KeptFrame && &picture == &pass->KeptFrame->Picture;
    if (!kept) {
      try {
        Spill(*band);
      } catch (...) {
        // The frames waiting on disk are no longer whole: no GIF can be made of them.
        writesFailForGood_ = true;
        throw;
      }
    }
    palette_->Add(*band);
    keptBands_.push_back(kept ? pass->KeptFrame : nullptr);
    collectedNumbers_.push_back(pictureNumber);
    ++bands_;
    return;
  }
  // A frame a worker reduced goes in as it is; any other is reduced as it is added.
  const platform::Picture& shown = pass != nullptr && pass->Reduced ? pass->Indexed : picture;
  if (!timeline_.empty()) {
    waiting_.emplace(pictureNumber, shown);
    WriteDue(pictureNumber);
    return;
  }
  const int index = AppendIndexed(shown);
  if (s_.Measure && document_->Frame(index).CachedPicture() != nullptr)
    tally_.Add(picture, *document_->Frame(index).CachedPicture());
  Decorate(document_->Frame(index), index == 0, FrameDelay(index));
}

// A best-quality frame on its way to disk: what mapping it onto the palette will need.
void Generation::Spill(const platform::Picture& band) {
  if (!spill_) spill_ = std::make_unique<platform::ScratchFile>(FolderOf(OutputFileName(folderPrefix_, base_, ext_, false, 0, total_)));
  if (s_.Measure) {
    for (int y = 0; y < height_; ++y) spill_->Append(band.row(y), static_cast<std::size_t>(width_) * 3);
    return;
  }
  codes_.resize(static_cast<std::size_t>(width_) * height_);
  palette_->Buckets(band, codes_.data());
  spill_->Append(codes_.data(), codes_.size() * sizeof(std::uint16_t));
}

// Works out the edited timing of the animation before anything is decoded; leaves timeline_
// empty when there is nothing to edit. Entries that a sped-up animation joins into the frame
// before them are not made at all.
void Generation::PlanTimeline() {
  const GifDelay delay = ReadDelay(s_.DelayText);
  TimedFrames timeline = OutputTimeline(frames_, delay.Hundredths, TimingEdits{s_.Reverse, s_.PingPong, s_.Speed});
  if (PlainTimeline(timeline, frames_, delay.Hundredths)) return;
  std::vector<bool> shown(included_.size(), false);
  for (const TimedFrame& frame : timeline) shown[static_cast<std::size_t>(frame.Frame)] = true;
  std::vector<std::int64_t> numberOf(included_.size(), -1);
  std::int64_t next = 0;
  for (std::size_t i = 0; i < included_.size(); ++i) {
    if (included_[i] && !shown[i]) included_[i] = false;
    if (included_[i]) numberOf[i] = next++;
  }
  total_ = static_cast<int>(next);
  for (TimedFrame& frame : timeline) frame.Frame = numberOf[static_cast<std::size_t>(frame.Frame)];
  lastUse_.assign(static_cast<std::size_t>(total_), 0);
  for (std::size_t k = 0; k < timeline.size(); ++k) lastUse_[static_cast<std::size_t>(timeline[k].Frame)] = k;
  timeline_ = std::move(timeline);
}

// Writes the frames of the edited timeline whose pictures are there, in order, up to the
// first whose picture is still to come. Every picture up to `reached` has had its pass, so a
// frame whose picture is missing failed (and was counted): it is left out.
void Generation::WriteDue(int reached) {
  while (nextInTimeline_ < timeline_.size()) {
    const TimedFrame& frame = timeline_[nextInTimeline_];
    const auto found = waiting_.find(frame.Frame);
    if (found == waiting_.end()) {
      if (frame.Frame > reached) return;
      ++nextInTimeline_;
      continue;
    }
    AppendTimed(found->second, static_cast<std::uint32_t>(frame.Delay));
    if (lastUse_[static_cast<std::size_t>(frame.Frame)] == nextInTimeline_) waiting_.erase(found);
    ++nextInTimeline_;
  }
}

int Generation::AppendIndexed(const platform::Picture& picture) {
  if (picture.depth() == 8 || picture.empty()) return document_->AppendFrame(picture);
  return document_->AppendFrame(palette::ReducePicture(picture, reduction_, dither_, paletteBits_));
}

void Generation::AppendTimed(const platform::Picture& picture, std::uint32_t delay) {
  const int index = AppendIndexed(picture);
  if (s_.Measure && document_->Frame(index).CachedPicture() != nullptr)
    tally_.Add(picture, *document_->Frame(index).CachedPicture());
  Decorate(document_->Frame(index), index == 0, delay);
}

void Generation::Decorate(gif::TGIFSubImage& frame, bool first, std::uint32_t delay) {
  if (s_.Cycle != CycleItem::OneTime && first) {
    auto loop = std::make_unique<gif::TGIFAppExtNSLoop>(&frame);
    loop->SetLoopCount(s_.LoopCount);
    frame.Extensions().Add(std::move(loop));
  }
  auto control = std::make_unique<gif::TGIFGraphicControlExtension>(&frame);
  control->SetDelay(delay);
  frame.Extensions().Add(std::move(control));
  // The delay field shows the number the frames were given, in its normal form.
  if (!s_.RealTime) result_.DelayText = delay_.Text;
}

void Generation::SaveDocument() {
  const std::string name = OutputFileName(folderPrefix_, base_, ext_, false, 0, total_);
  // Every frame's image data is compressed first, on the workers; the file is then written
  // in one go with the same bytes.
  gif::TPrecompressedEncoder encoder(*document_, [this](std::vector<std::function<void()>>& jobs) {
    FramePipeline pipeline(WorkerThreadsFor(s_.Threads), {});
    for (std::function<void()>& job : jobs)
      pipeline.Submit(std::move(job), [](std::exception_ptr) { return true; });
    pipeline.Finish();
  });
  document_->SetProgressHandler([this](const gif::ProgressNotice& notice) {
    switch (notice.stage) {
      case gif::ProgressStage::Starting: cb_.StageStarted(Stage::Writing, 100); break;
      case gif::ProgressStage::Running: cb_.Progress(Stage::Writing, notice.percent, 100); break;
      case gif::ProgressStage::Ending: cb_.Progress(Stage::Writing, 100, 100); break;
    }
    // A stop heard while the file is written abandons it before it is put in place (the
    // temporary file is removed), so a stopped run never leaves a new file behind.
    if (Cancelled()) throw StopHeard();
  });
  document_->WriteToFile(name, encoder, mayReplace_);
  std::vector<int> delays;
  for (int i = 0; i < document_->FrameCount(); ++i) {
    const gif::TGIFGraphicControlExtension* control = document_->Frame(i).GraphicControlExtension();
    delays.push_back(control != nullptr ? control->Delay() : 0);
  }
  GifWritten(name, std::move(delays));
}

// The animated GIF is in place: its size, frames and delays, and the measure when asked for.
void Generation::GifWritten(const std::string& name, std::vector<int> delays) {
  std::error_code sizeError;
  const std::uintmax_t written = std::filesystem::file_size(name, sizeError);
  result_.GifBytes = sizeError ? -1 : static_cast<std::int64_t>(written);
  result_.GifFrames = static_cast<int>(delays.size());
  result_.GifDelays = std::move(delays);
  if (s_.Measure && tally_.Frames() > 0) {
    result_.Measured = true;
    result_.Psnr = tally_.Psnr();
    result_.Ssim = tally_.Ssim();
  }
  result_.Written.push_back(name);
  cb_.FileWritten(name);
}

void Generation::FinishAnimatedGif() {
  try {
    if (bestStrip_) {
      FinishBestQuality();
      return;
    }
    if (hifi_) {
      FinishHighFidelity();
      return;
    }
    WriteDue(INT_MAX);  // what is left of an edited timing
    if (document_->FrameCount() == 0) return;  // every frame failed; each is already counted
    cb_.StageStarted(Stage::Optimising, 0);
    // The optimisation reports each step: a stop is heard there too.
    document_->SetProgressHandler([this](const gif::ProgressNotice&) {
      cb_.LetEventsRun();
      if (Cancelled()) throw StopHeard();
    });
    gif::OptimizeFrames(*document_, gif::kOptimizeAll);
    cb_.LetEventsRun();
    if (Cancelled()) return;
    gif::BuildGlobalColorTable(*document_);
    // A stop pressed while the frames were optimised is heard here, before anything is written.
    cb_.LetEventsRun();
    if (Cancelled()) return;
    SaveDocument();
  } catch (const platform::TargetExistsError&) {
    KeepExisting(OutputFileName(folderPrefix_, base_, ext_, false, 0, total_));
  } catch (const std::bad_alloc&) {
    // Memory that ran out while the frames were made is still out: one failure, said once.
    if (result_.OutOfMemory) return;
    result_.OutOfMemory = true;
    Fail(OutputFileName(folderPrefix_, base_, ext_, false, 0, total_) + ": " + kOutOfMemory);
  } catch (const std::exception& error) {
    if (Cancelled()) return;  // the stop was heard while writing: nothing is in place
    Fail(OutputFileName(folderPrefix_, base_, ext_, false, 0, total_) + ": " + error.what());
  }
}

void Generation::AddStreamedFrame(const platform::Picture& picture, const std::string& name, Pass* pass) {
  // A frame a worker reduced goes in as the indexed picture the file would have made.
  animation_->Add(pass != nullptr && pass->Reduced ? pass->Indexed : picture, name, mayReplace_);
  result_.DelayText = delay_.Text;
}

// The animated WebP, APNG or AVIF completed and put in place; with a size limit, the best
// quality that fits, or nothing and the refusal.
void Generation::FinishAnimation() {
  const std::string name = OutputFileName(folderPrefix_, base_, ext_, false, 0, total_);
  if (animation_->Broken() || animation_->Frames() == 0) return;  // every failure is already counted
  const AnimationOptions& options = animation_->Options();
  try {
    cb_.LetEventsRun();
    if (Cancelled()) return;
    const std::int64_t steps = s_.MaxBytes > 0 ? kMaxFitEncodings : 1;
    cb_.StageStarted(Stage::Writing, steps);
    const AnimationFile::Outcome outcome = animation_->Finish([this](int done) {
      cb_.Progress(Stage::Writing, done, kMaxFitEncodings);
      cb_.LetEventsRun();
      return Cancelled();
    });
    if (outcome.stopped) return;
    std::string kind = FactsOf(options.Format).Name;
    kind[0] = static_cast<char>(kind[0] - 'A' + 'a');  // "animated WebP"
    if (!outcome.fits) {
      const AnimationFit& fit = outcome.fit;
      Refuse(NoticeCode::DoesNotFit,
             "The " + kind + " does not fit in " + std::to_string(s_.MaxBytes) + " bytes: " +
                 (fit.quality >= 0 ? "even at quality " + std::to_string(fit.quality) + " it" : std::string("it")) +
                 " takes " + std::to_string(fit.smallestBytes) +
                 " bytes. Nothing was written; choose fewer frames or a smaller size.",
             GenerationOutcome::DoesNotFit);
      return;
    }
    cb_.Progress(Stage::Writing, steps, steps);
    if (s_.MaxBytes > 0) result_.FitChoice = DescribeFit(outcome.fit);
    result_.AnimationBytes = static_cast<std::int64_t>(outcome.bytes);
    result_.AnimationFrames = animation_->Frames();
    result_.AnimationDelaysMs.assign(static_cast<std::size_t>(animation_->Frames()), animation_->DelayMs());
    result_.Written.push_back(name);
    cb_.FileWritten(name);
  } catch (const std::bad_alloc&) {
    result_.OutOfMemory = true;
    Fail(name + ": " + kOutOfMemory);
  } catch (const std::exception& error) {
    Fail(name + ": " + error.what());
  }
}

// One palette is chosen over the whole animation: the quantiser saw exactly the m frames
// added (a run that ended early adds no black for the frames it did not reach). The frames are
// then mapped, optimised and written one at a time, each as soon as it is mapped.
void Generation::FinishBestQuality() {
  const int m = bands_;
  if (m == 0) return;
  // The frames as the animation shows them: band, delay; the band's picture goes at its last use.
  struct Shown {
    std::size_t Band;
    std::uint32_t Delay;
    bool Last;
  };
  std::vector<Shown> order;
  if (timeline_.empty()) {
    for (int i = 0; i < m; ++i) order.push_back(Shown{static_cast<std::size_t>(i), FrameDelay(i), true});
  } else {
    std::vector<std::int64_t> bandOf(static_cast<std::size_t>(total_), -1);
    for (std::size_t b = 0; b < collectedNumbers_.size(); ++b)
      bandOf[static_cast<std::size_t>(collectedNumbers_[b])] = static_cast<std::int64_t>(b);
    for (std::size_t k = 0; k < timeline_.size(); ++k) {
      const std::int64_t band = bandOf[static_cast<std::size_t>(timeline_[k].Frame)];
      if (band < 0) continue;  // its picture failed
      order.push_back(Shown{static_cast<std::size_t>(band), static_cast<std::uint32_t>(timeline_[k].Delay),
                            lastUse_[static_cast<std::size_t>(timeline_[k].Frame)] == k});
    }
  }
  const int frames = static_cast<int>(order.size());
  cb_.StageStarted(Stage::Palette, frames);
  cb_.LetEventsRun();
  palette_->Settle();

  const std::string name = OutputFileName(folderPrefix_, base_, ext_, false, 0, total_);
  platform::AtomicFile file(name);
  if (!file.isOpen()) throw gif::GIFException(file.error());
  gif::FileSink sink(file.file(), name);
  gif::TGIFStreamWriter writer(sink, gif::kOptimizeBestQuality);
  // A band's frame mapped onto the palette: from its kept picture, or from its record of the
  // scratch file (all records of one size, so any band can be read again, in any order).
  const std::uint64_t record = static_cast<std::uint64_t>(width_) * height_ * (s_.Measure ? 3 : sizeof(std::uint16_t));
  platform::Picture pixels(s_.Measure ? width_ : 0, s_.Measure ? height_ : 0, 24);
  auto mapBand = [&](std::size_t b, const platform::Picture*& band) {
    band = keptBands_[b] ? &keptBands_[b]->Picture : nullptr;
    if (band != nullptr) return palette_->Map(*band);
    std::uint64_t offset = b * record;
    if (s_.Measure) {
      for (int y = 0; y < height_; ++y, offset += static_cast<std::uint64_t>(width_) * 3)
        spill_->ReadAt(offset, pixels.row(y), static_cast<std::size_t>(width_) * 3);
      band = &pixels;
      return palette_->Map(pixels);
    }
    codes_.resize(static_cast<std::size_t>(width_) * height_);
    spill_->ReadAt(offset, codes_.data(), codes_.size() * sizeof(std::uint16_t));
    return palette_->MapBuckets(codes_.data());
  };
  // Measured, the frames side by side in the order they were made weigh as one tall picture,
  // as the measure has always taken them; past the largest picture each frame counts on its own.
  const bool oneStrip = static_cast<std::int64_t>(m) * width_ * height_ <= platform::Picture::kMaxPixels;
  StripFidelity strip(width_, height_, m);
  auto measure = [&](const platform::Picture& band, const platform::Picture& mapped) {
    if (oneStrip) strip.Add(band, mapped);
    else tally_.Add(band, mapped);
  };
  // An edited timing shows the frames in another order, some of them twice: they are measured
  // first, in the order they were made.
  const bool madeOrder = timeline_.empty();
  if (s_.Measure && !madeOrder) {
    for (int b = 0; b < m; ++b) {
      cb_.LetEventsRun();
      if (Cancelled()) return;
      const platform::Picture* band = nullptr;
      const platform::Picture mapped = mapBand(static_cast<std::size_t>(b), band);
      measure(*band, mapped);
    }
  }
  for (int i = 0; i < frames; ++i) {
    const Shown& shown = order[static_cast<std::size_t>(i)];
    cb_.Progress(Stage::Palette, i, frames);
    cb_.LetEventsRun();
    if (Cancelled()) return;  // the temporary file goes with `file`
    const platform::Picture* band = nullptr;
    const platform::Picture mapped = mapBand(shown.Band, band);
    if (s_.Measure && madeOrder) measure(*band, mapped);
    if (shown.Last) keptBands_[shown.Band].reset();
    const int index = writer.Document().AppendFrame(mapped);
    Decorate(writer.Document().Frame(index), i == 0, shown.Delay);
    writer.Push();
  }
  if (s_.Measure && oneStrip) strip.AddTo(tally_);
  cb_.StageStarted(Stage::Optimising, 0);
  cb_.LetEventsRun();
  if (Cancelled()) return;
  writer.Finish();
  cb_.StageStarted(Stage::Writing, 100);
  cb_.Progress(Stage::Writing, 100, 100);
  // A stop heard before the file is in place abandons it, so a stopped run leaves no new file.
  cb_.LetEventsRun();
  if (Cancelled()) return;
  if (!file.commit(mayReplace_ ? platform::AtomicFile::Existing::Replace : platform::AtomicFile::Existing::Keep)) {
    if (file.targetExisted()) throw platform::TargetExistsError(file.error());
    throw gif::GIFException(file.error());
  }
  GifWritten(name, writer.Delays());
}

// The collected frames in High Fidelity: encoded once, or, with a size limit, at the best
// quality whose file fits (nothing is written when none does).
void Generation::FinishHighFidelity() {
  if (hifiFrames_.empty()) return;
  cb_.LetEventsRun();
  std::vector<std::uint32_t> delays(hifiFrames_.size());
  for (std::size_t i = 0; i < delays.size(); ++i) delays[i] = FrameDelay(static_cast<int>(i));
  std::optional<std::uint16_t> loop;
  if (s_.Cycle != CycleItem::OneTime) loop = s_.LoopCount;
  gif::HifiSettings chosen = s_.Hifi;
  gif::HifiPalettes palettes;
  if (timeline_.empty()) {
    palettes = hifiPlanner_->Finish();
    hifiPlanner_.reset();
  } else {
    // The frames in the order they are shown, each as often as it is shown.
    std::vector<std::int64_t> frameOf(static_cast<std::size_t>(total_), -1);
    for (std::size_t i = 0; i < collectedNumbers_.size(); ++i)
      frameOf[static_cast<std::size_t>(collectedNumbers_[i])] = static_cast<std::int64_t>(i);
    std::vector<platform::Picture> ordered;
    delays.clear();
    for (std::size_t k = 0; k < timeline_.size(); ++k) {
      const std::int64_t at = frameOf[static_cast<std::size_t>(timeline_[k].Frame)];
      if (at < 0) continue;  // its picture failed
      platform::Picture& frame = hifiFrames_[static_cast<std::size_t>(at)];
      if (lastUse_[static_cast<std::size_t>(timeline_[k].Frame)] == k) {
        ordered.push_back(std::move(frame));
      } else {
        ordered.push_back(frame);
      }
      delays.push_back(static_cast<std::uint32_t>(timeline_[k].Delay));
    }
    hifiFrames_ = std::move(ordered);
    if (hifiFrames_.empty()) return;
    palettes = gif::PlanHifiPalettes(hifiFrames_, s_.Hifi);
  }
  if (s_.MaxBytes == 0 || s_.EncodeOnce) {
    gif::EncodeHighFidelity(hifiFrames_, delays, chosen, *document_, loop, &palettes);
    if (s_.MaxBytes > 0) {
      result_.EncodedBytes = gif::EncodedSize(*document_);
      if (result_.EncodedBytes > s_.MaxBytes) {
        result_.Outcome = GenerationOutcome::DoesNotFit;
        result_.Message = "The GIF takes " + std::to_string(result_.EncodedBytes) + " bytes, more than " +
                          std::to_string(s_.MaxBytes) + ".";
        return;
      }
    }
  } else {
    gif::HifiFit fit = gif::FitHighFidelity(
        hifiFrames_, delays, loop, s_.MaxBytes, s_.Hifi,
        [this] {
          cb_.LetEventsRun();
          return Cancelled();
        },
        &palettes);
    if (Cancelled()) return;
    if (!fit.fits) {
      Refuse(NoticeCode::DoesNotFit,
             "The GIF does not fit in " + std::to_string(s_.MaxBytes) + " bytes: even " +
                 gif::DescribeHifiSettings(fit.settings) + " takes " + std::to_string(fit.smallestBytes) +
                 " bytes. Nothing was written; choose fewer frames or a smaller size.",
             GenerationOutcome::DoesNotFit);
      return;
    }
    result_.FitChoice = gif::DescribeHifiSettings(fit.settings) + " (quality step " + std::to_string(fit.step) +
                        "), " + std::to_string(fit.bytes) + " bytes";
    document_ = std::move(fit.document);
    chosen = fit.settings;
  }
  if (s_.Measure) {
    // What the file shows for each frame, from the same encoding once more.
    gif::TGIFImage again;
    std::vector<platform::Picture> shown;
    gif::EncodeHighFidelity(hifiFrames_, delays, chosen, again, loop, &palettes, &shown);
    for (std::size_t i = 0; i < shown.size(); ++i) tally_.Add(hifiFrames_[i], shown[i]);
  }
  hifiFrames_.clear();
  hifiFrames_.shrink_to_fit();
  cb_.LetEventsRun();
  if (Cancelled()) return;
  SaveDocument();
}

}  // namespace

palette::ReductionMode ReductionFor(GifQuality quality) {
  switch (quality) {
    case GifQuality::BestQuality: return palette::ReductionMode::ReduceOptimized;
    case GifQuality::Windows256: return palette::ReductionMode::ReduceHalftone256;
    case GifQuality::Netscape216: return palette::ReductionMode::ReduceWebSafe216;
    case GifQuality::GrayScale: return palette::ReductionMode::ReduceGray256;
    case GifQuality::Windows20: return palette::ReductionMode::ReduceSystem20;
    case GifQuality::Windows4Gray: return palette::ReductionMode::ReduceGray4;
    case GifQuality::Monochrome: return palette::ReductionMode::ReduceBlackWhite;
    case GifQuality::HighFidelity: return palette::ReductionMode::ReduceHighFidelity;
  }
  return palette::ReductionMode::ReduceOptimized;
}

std::optional<FrameReduction> ReductionAhead(const GenerationSettings& settings) {
  if (settings.Format != OutputFormat::AnimatedGif || settings.TvWall || settings.Measure ||
      settings.Quality == GifQuality::BestQuality || settings.Quality == GifQuality::HighFidelity)
    return std::nullopt;
  FrameReduction reduction;
  reduction.Mode = ReductionFor(settings.Quality);
  reduction.Dither = DitherFor(settings);
  reduction.PaletteBits = palette::kDefaultPaletteBits;
  return reduction;
}

FrameLook LookOf(const GenerationSettings& settings) {
  auto side = [](double value) { return static_cast<int>(std::clamp<std::int64_t>(RoundClamped(value), 0, INT32_MAX)); };
  return FrameLook{side(settings.PicWidth), side(settings.PicHeight), settings.Filter, settings.SelectedEffect,
                   settings.Crop, settings.Text};
}

GenerationResult Generate(FrameSource& source, const FrameList& frames, const GenerationSettings& settings,
                          ConversionEvents& events, GenerationState& state) {
  RunningFlag running(state);
  Generation generation(source, frames, settings, events, state);
  try {
    return generation.Run();
  } catch (const std::bad_alloc&) {
    GenerationResult result = generation.Partial();
    result.Outcome = GenerationOutcome::Failed;
    result.Message = "Out of memory: the pictures of this run do not fit in memory.";
    if (!result.OutOfMemory) {  // else already counted where it ran out
      ++result.Failed;
      result.Failures.push_back(kOutOfMemory);
    }
    result.OutOfMemory = true;
    return result;
  } catch (const std::exception& error) {
    // Only a failure outside the per-picture guard reaches here (memory exhausted while
    // setting up); the run ends without writing anything more.
    GenerationResult result = generation.Partial();
    result.Outcome = GenerationOutcome::Failed;
    result.Message = error.what();
    ++result.Failed;
    result.Failures.push_back(error.what());
    return result;
  }
}

std::string FailureNotice(const GenerationResult& result, bool animatedGif) {
  // A GIF is one file: when it is not there, that is what the user needs to hear, with the
  // last reason, which is the file's own when writing it failed ("name: reason").
  if (animatedGif && result.Written.empty() && !result.Failures.empty())
    return "The GIF could not be written.\r" + result.Failures.back();
  std::string text = std::to_string(result.Failed) + (result.Failed == 1 ? " picture" : " pictures") +
                     " could not be written.";
  if (!result.Failures.empty()) text += "\r" + result.Failures.front();
  return text;
}

}  // namespace output
