/*
 * Opens a clip and runs its conversion, and turns open failures into the texts and lines the front
 * ends show. Open builds a decoder, derives the clip facts and hands a decoder-backed source to
 * Attach, which is the single place that sets source_ and creates the plan. Extract,
 * RemoveStillFrames and Generate share frames_ and the extraction findings kept in members:
 * whether the list was read from the stretch alone, where the video ended early and how many
 * pictures were planned. Run chains these itself, and RunFitted repeats RunPlanned with plan
 * settings changed per candidate and restored afterwards. RequestStop raises every cancel flag at
 * once, so whichever stage is running stops.
 */
#include "output/conversion.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>
#include <system_error>

#include "palette/color_reduction.h"
#include "output/animation_file.h"
#include "output/animation_size_estimate.h"
#include "output/auto_crop.h"
#include "output/decoder_frame_source.h"
#include "output/fit_sample.h"
#include "output/gif_trial_encoder.h"
#include "output/gif_size_estimate.h"
#include "video/ff_decoder.h"

namespace output {

std::string OpenErrorText(OpenError error) {
  switch (error) {
    case OpenError::None:
    // NoSuchFile has no text because callers word it with NoSuchFileLine, using the path.
    case OpenError::NoSuchFile: return {};
    case OpenError::LibrariesUnusable: return "Launch error, please reinstall.";
    case OpenError::NotRecognised: return "Can not be recognize the video format!";
    case OpenError::PictureTooLarge: return "The video's pictures are too large.";
    case OpenError::NotAVideo: return "The file is not a video.";
    case OpenError::Unreadable: return "The file cannot be read.";
    case OpenError::Stopped: return "Stopped: nothing was written.";
  }
  return {};
}

std::string NoVideoStreamText() { return "Please input video file."; }

std::string NoSuchFileLine(const std::string& path) { return path + ": no such file"; }

std::string NoVideoStreamLine(const std::string& path) { return path + ": no video stream"; }

bool NothingAt(const std::string& path) {
  std::error_code error;
  // Only a clean "not found" counts as nothing there: no error, ENOENT, or ENOTDIR when a path
  // component is a file. Any other error, such as a link loop or a denied folder, returns false,
  // so the open goes ahead and reports the system's reason as Unreadable.
  return !std::filesystem::exists(path, error) &&
         (!error || error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory);
}

OpenError OpenErrorOf(const video::TFFDecoder& decoder) {
  switch (decoder.LastFailure()) {
    case video::TFFDecoder::Failure::Stopped: return OpenError::Stopped;
    case video::TFFDecoder::Failure::PictureTooLarge: return OpenError::PictureTooLarge;
    case video::TFFDecoder::Failure::NotAVideo: return OpenError::NotAVideo;
    case video::TFFDecoder::Failure::Unreadable: return OpenError::Unreadable;
    case video::TFFDecoder::Failure::None: break;
  }
  // Failure::None breaks out of the switch, so an open that failed without a reason of the
  // decoder's own becomes NotRecognised.
  return OpenError::NotRecognised;
}

std::string OpenRefusalLine(OpenError error, const std::string& path, const std::string& detail) {
  switch (error) {
    case OpenError::NoSuchFile: return NoSuchFileLine(path);
    case OpenError::PictureTooLarge:
    case OpenError::NotAVideo: return detail;
    case OpenError::Unreadable: {
      // The system's reason, as a clause: "too many levels of symbolic links".
      std::string reason = detail;
      // Lowercasing only the first character lets the system's sentence follow "path: " as a
      // clause. An empty detail yields just "path: ".
      if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
      return path + ": " + reason;
    }
    default: return {};
  }
}

Conversion::Conversion() = default;
Conversion::~Conversion() = default;

OpenError Conversion::Open(const std::string& path, const std::string& libraryFolder) {
  // Detaching first means a failed open leaves no clip attached, and Extract, Generate and Run
  // then report that no clip is open.
  Detach();
  openDetail_.clear();
  if (NothingAt(path)) return OpenError::NoSuchFile;
  auto decoder = std::make_unique<video::TFFDecoder>();
  // The stop check and input format must reach the decoder before OpenFile, because the file is
  // read during the open.
  if (stopCheck_) decoder->SetStopCheck(stopCheck_);
  decoder->SetInputFormat(inputFormat_);
  try {
    if (!decoder->LibrariesLoaded() && !decoder->LoadLibraries(libraryFolder)) return OpenError::LibrariesUnusable;
    if (!decoder->OpenFile(path)) {
      openDetail_ = decoder->LastError();
      return OpenErrorOf(*decoder);
    }
  } catch (const std::exception&) {
    // An exception from loading or opening is treated as unusable libraries rather than an
    // unrecognised file.
    return OpenError::LibrariesUnusable;
  }
  video::TFileStreamInfo file;
  video::TVideoStreamInfo stream;
  decoder->GetFileInfo(file);
  decoder->GetVideoStreamInfo(stream);  // fails without a video stream, leaving -1 everywhere
  const std::optional<ClipFacts> facts = DeriveClipFacts(file, stream);
  // A file without a video stream can still pass here, since its -1 values are not the zero that
  // DeriveClipFacts refuses. Whether it has video is therefore kept separately, and Run turns that
  // case into NoVideo.
  if (!facts) return OpenError::NotRecognised;
  const bool hasVideo = decoder->VideoStreamCount() > 0;
  // The decoder is kept only after every check has passed; on each earlier return the local
  // unique_ptr frees it.
  decoder_ = std::move(decoder);
  ownSource_ = std::make_unique<DecoderFrameSource>(*decoder_);
  Attach(*ownSource_, *facts, path, hasVideo);
  return OpenError::None;
}

void Conversion::Attach(FrameSource& source, const ClipFacts& facts, const std::string& videoPath, bool hasVideo) {
  // Besides setting source_, Attach always builds a fresh plan from facts, so a non-null source_
  // implies plan_ holds a value. Every method below relies on this when it dereferences plan_
  // after checking source_.
  source_ = &source;
  plan_.emplace(facts, videoPath);
  hasVideo_ = hasVideo;
  videoEndedAt_ = platform::NoTimestamp;
  // All findings of an earlier extraction are cleared, so a Generate before the next Extract does
  // not use the previous clip's values.
  plannedPictures_ = 0;
  frames_.clear();
  listFromStretch_ = false;
}

void Conversion::Detach() {
  source_ = nullptr;
  plan_.reset();
  hasVideo_ = false;
  frames_.clear();
  // shrink_to_fit returns the list's storage as well as its entries, for when the window closes.
  frames_.shrink_to_fit();
}

ExtractionResult Conversion::Extract(ConversionEvents& events, bool thumbnails) {
  if (source_ == nullptr) {
    ExtractionResult nothing;
    nothing.Error = "no clip is open";
    return nothing;
  }
  return Extract(plan_->Extraction(thumbnails), events);
}

ExtractionResult Conversion::Extract(const ExtractionSettings& settings, ConversionEvents& events) {
  // The findings are stored for Generate, which copies them into its settings because the plan
  // itself does not carry them.
  ExtractionResult result = ExtractFrames(*source_, settings, frames_, events, extractCancel_);
  listFromStretch_ = settings.StretchOnly;
  videoEndedAt_ = result.VideoEndedEarly ? result.VideoEndedAt : platform::NoTimestamp;
  plannedPictures_ = result.PlannedPictures;
  return result;
}

GenerationResult Conversion::Generate(ConversionEvents& events) {
  if (source_ == nullptr) {
    GenerationResult nothing;
    nothing.Outcome = GenerationOutcome::Failed;
    nothing.Message = "no clip is open";
    return nothing;
  }
  GenerationSettings settings = plan_->Generation();
  settings.VideoEndedAt = videoEndedAt_;
  settings.PlannedPictures = plannedPictures_;
  settings.StretchOnly = listFromStretch_;
  return output::Generate(*source_, frames_, settings, events, state_);
}

StillFramesResult Conversion::RemoveStillFrames(double threshold, ConversionEvents& events) {
  // The flag is cleared before the check, so a stop asked for during an earlier stage does not
  // cancel this one at once.
  stillCancel_ = false;
  if (source_ == nullptr) {
    StillFramesResult nothing;
    nothing.Error = "no clip is open";
    return nothing;
  }
  GenerationSettings settings = plan_->Generation();
  settings.StretchOnly = listFromStretch_;
  return RemoveStillEntries(*source_, frames_, settings, threshold, events, stillCancel_);
}

std::optional<CropRect> Conversion::DetectCrop() {
  if (source_ == nullptr) return std::nullopt;
  const GenerationSettings& settings = plan_->Generation();
  try {
    // SampleStretch reads pictures across the plan's range, which is why the source's position
    // moves.
    return DetectBlackBars(SampleStretch(*source_, settings.RangeStart, settings.RangeEnd));
  } catch (const std::exception&) {
    return std::nullopt;  // pictures of another size midway, or a decoder failure: no crop found
  }
}

std::uint64_t Conversion::EstimateGifSize(const StripCounters& strip) {
  if (source_ == nullptr || strip.IncludedCount <= 0) return 0;
  const GenerationSettings& settings = plan_->Generation();
  // The GIF estimate covers only a single animated GIF; a TV Wall or any other format gives 0.
  if (settings.Format != OutputFormat::AnimatedGif || settings.TvWall) return 0;
  const FrameLook look = LookOf(settings);
  if (look.Width <= 0 || look.Height <= 0) return 0;
  try {
    const std::vector<platform::Picture> sample =
        SamplePictures(*source_, frames_, SampleEntries(frames_, strip, kSizeSampleFrames), look);
    return EstimateAnimatedGifSize(sample, strip.IncludedCount, settings.Quality, settings.DitherColor);
  } catch (const std::exception&) {
    return 0;  // a frame that cannot be prepared gives no estimate
  }
}

std::uint64_t Conversion::EstimateAnimationSize(const StripCounters& strip) {
  if (source_ == nullptr || strip.IncludedCount <= 0) return 0;
  const GenerationSettings& settings = plan_->Generation();
  if (!AnimationFormatOf(settings.Format) || settings.TvWall) return 0;
  const FrameLook look = LookOf(settings);
  if (look.Width <= 0 || look.Height <= 0) return 0;
  try {
    std::vector<platform::Picture> sample =
        SamplePictures(*source_, frames_, SampleEntries(frames_, strip, kSizeSampleFrames), look);
    const AnimationFile file(settings);
    // A palette reduction is applied to the sample first, so the estimate encodes the same
    // pictures the file would.
    if (const std::optional<FrameReduction>& reduction = file.Reduction())
      for (platform::Picture& picture : sample)
        picture = palette::ReducePicture(picture, reduction->Mode, reduction->Dither, reduction->PaletteBits);
    return output::EstimateAnimationSize(file.Options(), sample, strip.IncludedCount, file.DelayMs());
  } catch (const std::exception&) {
    return 0;  // a frame that cannot be prepared or encoded gives no estimate
  }
}

void Conversion::RequestStop() {
  // Each stage polls its own flag, so all four are raised together; they are plain atomic stores
  // with no locks.
  stop_.store(true);
  extractCancel_.store(true);
  stillCancel_.store(true);
  state_.GenerationCancel.store(true);
}

ConversionResult Conversion::Run(ConversionEvents& events) {
  // stop_ is cleared at the start of each run, so only a stop asked for during this run ends it.
  stop_ = false;
  if (source_ == nullptr || !hasVideo_) {
    ConversionResult result;
    result.Outcome = RunOutcome::NoVideo;
    return result;
  }
  const GenerationSettings& g = plan_->Generation();
  // Only a single animated GIF goes through the size search; every other output, fitted or not,
  // runs as planned.
  if (plan_->Fit() && g.Format == OutputFormat::AnimatedGif && !g.TvWall) return RunFitted(events);
  return RunPlanned(events);
}

ConversionResult Conversion::RunPlanned(ConversionEvents& events) {
  ConversionResult result;
  ExtractionSettings settings = plan_->Extraction(false);
  settings.StretchOnly = true;
  // Still frames are told apart on the unreduced pictures.
  if (!plan_->StillThreshold()) settings.Reduce = ReductionAhead(plan_->Generation());
  result.Extraction = Extract(settings, events);
  if (result.Extraction.Cancelled || stop_.load()) {
    ReleaseKeptFrames();
    result.Outcome = RunOutcome::Stopped;
    return result;
  }
  if (result.Extraction.OutOfMemory) {
    ReleaseKeptFrames();
    result.Outcome = RunOutcome::OutOfMemory;
    return result;
  }
  if (result.Extraction.Counters.IncludedCount == 0) {
    // Nothing decoded, or an empty list, is NothingDecoded; a list whose stepping left every frame
    // outside the stretch is NothingInStretch.
    result.Outcome = result.Extraction.Decoded == 0 || frames_.empty() ? RunOutcome::NothingDecoded
                                                                        : RunOutcome::NothingInStretch;
    return result;
  }
  if (const std::optional<double> threshold = plan_->StillThreshold()) {
    result.StillFrames = RemoveStillFrames(*threshold, events);
    if (result.StillFrames.Cancelled || stop_.load()) {
      ReleaseKeptFrames();
      result.Outcome = RunOutcome::Stopped;
      return result;
    }
    if (!result.StillFrames.Error.empty()) {
      ReleaseKeptFrames();
      result.Outcome = RunOutcome::NothingDecoded;
      // The still-frame error is reported through Extraction.Error, the field that NothingDecoded
      // points to.
      result.Extraction.Error = result.StillFrames.Error;
      return result;
    }
  }
  result.Generation = Generate(events);
  // The kept pictures are freed on every path once generation is over, because a one-call run has
  // no strip to edit afterwards.
  ReleaseKeptFrames();
  return result;
}

}  // namespace output

namespace output {
namespace {

// The plan a fitted run changes for each full encode, put back however the run ends.
class PlanRestorer {
 public:
  // A full copy of the plan is taken at construction and assigned back in the destructor, so every
  // return of the loop below restores the caller's plan.
  explicit PlanRestorer(ConversionPlan& plan) : plan_(plan), saved_(plan) {}
  ~PlanRestorer() { plan_ = saved_; }
  PlanRestorer(const PlanRestorer&) = delete;
  PlanRestorer& operator=(const PlanRestorer&) = delete;

 private:
  ConversionPlan& plan_;
  ConversionPlan saved_;
};

GenerationResult NotFitting(const std::string& message) {
  GenerationResult result;
  result.Outcome = GenerationOutcome::DoesNotFit;
  result.Message = message;
  return result;
}

}  // namespace

ConversionResult Conversion::RunFitted(ConversionEvents& events) {
  ConversionResult result;
  const FitTarget target = *plan_->Fit();
  const GenerationSettings settings = plan_->Generation();
  FitReport& report = result.Fit;
  report.used = true;
  report.preset = target.preset.name;
  report.maxBytes = target.preset.maxBytes;

  FitRequest request;
  request.preset = target.preset;
  request.clipWidth = plan_->Facts().width;
  request.clipHeight = plan_->Facts().height;
  request.stretchSeconds = static_cast<double>(settings.RangeEnd - settings.RangeStart) / 1e6;
  // Example: with no explicit rate (0) and a clip whose whole rate is 29, sampling and the search
  // use 29; the std::max keeps the value at 1 or more.
  const double clipRate = settings.FrameRate > 0 ? settings.FrameRate : std::max(settings.ClipFrameRate, 1);
  request.clipRate = clipRate;
  // Fields left unset are for the search to choose. keepRate fixes the images per second and
  // keepSize fixes the output size to the plan's look.
  if (target.keepRate) request.imagesPerSecond = settings.IPS;
  if (target.keepSize) {
    const FrameLook look = LookOf(settings);
    request.width = look.Width;
    request.height = look.Height;
  }
  const FitPlan fitPlan = PlanFit(request);
  // A plan that cannot fit is refused before anything is decoded.
  if (!fitPlan.problem.empty()) {
    result.Generation = NotFitting(fitPlan.problem);
    return result;
  }

  GifTrialEncoder gif(gif::HifiSettings{}, settings.Filter);
  FitResult fit;
  try {
    const FitSampleSource from{settings.RangeStart, settings.RangeEnd, clipRate, settings.Filter,
                               settings.SelectedEffect, true};
    const std::function<bool()> stopped = [this] { return stop_.load(); };
    events.StageStarted(Stage::Extracting, 0);
    const FitSample sample = CollectFitSample(*source_, from, fitPlan, stopped);
    if (stop_.load()) {
      result.Outcome = RunOutcome::Stopped;
      return result;
    }
    if (sample.runs.empty()) {
      result.Outcome = RunOutcome::NothingDecoded;
      result.Extraction.Error = "no picture of the stretch could be read for the size search";
      return result;
    }
    // The callback lets the front end process events between trials and reports whether a stop was
    // asked for.
    fit = SearchFit(request, fitPlan, sample, {&gif}, [&] {
      events.LetEventsRun();
      return stop_.load();
    });
  } catch (const std::bad_alloc&) {
    result.Outcome = RunOutcome::OutOfMemory;
    return result;
  } catch (const std::exception& error) {
    result.Outcome = RunOutcome::NothingDecoded;
    result.Extraction.Error = error.what();
    return result;
  }
  report.trials = static_cast<int>(fit.trials.size());
  report.predicted = fit.predicted;
  if (fit.cancelled || stop_.load()) {
    result.Outcome = RunOutcome::Stopped;
    return result;
  }
  if (!fit.problem.empty()) {
    result.Generation = NotFitting(fit.problem);
    return result;
  }
  report.choice = fit.choice;
  report.quality = fit.qualityText;
  report.text = DescribeFit(fit.choice, fit.qualityText, fit.predicted.bytes);
  // Nothing is encoded in full when even the search's best choice is predicted to exceed the
  // limit.
  if (!fit.fits) {
    result.Generation = NotFitting("Nothing fits in " + ByteSizeText(target.preset.maxBytes) + ": even " + report.text +
                                   " (estimated). Nothing was written; choose a shorter stretch.");
    return result;
  }

  PlanRestorer restore(*plan_);
  std::vector<FullEncode> fulls;
  FitCandidate candidate = fit.choice;
  for (;;) {
    ConversionPlan& plan = *plan_;
    // Each pass writes the candidate into the plan: no fit target, the candidate's rate, size and
    // level, High Fidelity and the byte limit. RunPlanned then encodes exactly that choice.
    plan.SetFit(std::nullopt);
    plan.SetImagesPerSecond(candidate.imagesPerSecond);
    plan.SetSize(candidate.width, candidate.height);
    plan.SetGifQuality(GifQuality::HighFidelity, settings.DitherColor);
    if (!target.keepRate) plan.SetRealTime(true);
    plan.SetHifiChoice(gif.Settings(candidate.level), target.preset.maxBytes);
    ConversionResult full = RunPlanned(events);
    full.Fit = report;
    FitReport& now = full.Fit;
    now.choice = candidate;
    now.quality = gif.DescribeLevel(candidate.level);
    now.fullEncodes = static_cast<int>(fulls.size()) + 1;
    const GenerationResult& made = full.Generation;
    // Only a finished generation that reported DoesNotFit counts as over the limit; its
    // EncodedBytes are the size that was too large. Any other end stops the loop.
    const bool over = full.Outcome == RunOutcome::Generated && made.Outcome == GenerationOutcome::DoesNotFit;
    const std::uint64_t bytes = over ? made.EncodedBytes : made.GifBytes >= 0 ? static_cast<std::uint64_t>(made.GifBytes) : 0;
    now.text = DescribeFit(candidate, now.quality, bytes);
    if (!over) {
      // Fitting depends on a non-negative GifBytes, so a generation that failed or was stopped
      // returns with fits false.
      now.fits = made.GifBytes >= 0;
      if (now.fits) full.Generation.FitChoice = now.text;
      return full;
    }
    fulls.push_back({candidate, bytes});
    const FitCorrection next =
        CorrectAfterFull(fit, fitPlan, [&](AnimatedFormat) { return gif.Levels(); }, fulls);
    // The loop gives up when the correction offers no smaller candidate to encode, or after
    // kMostFullEncodes encodes. Example: on the sixth full encode that is still over, fulls.size()
    // is 6 and the loop returns.
    if (next.kind != FitCorrection::Kind::EncodeInstead || static_cast<int>(fulls.size()) >= kMostFullEncodes) {
      full.Generation.Message = "Nothing fits in " + ByteSizeText(target.preset.maxBytes) + ": even " + now.text +
                                ". Nothing was written; choose a shorter stretch.";
      return full;
    }
    candidate = next.candidate;
  }
}

}  // namespace output
