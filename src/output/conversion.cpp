#include "output/conversion.h"

#include <filesystem>
#include <system_error>

#include "gif/color_reduction.h"
#include "output/animation_file.h"
#include "output/animation_size_estimate.h"
#include "output/auto_crop.h"
#include "output/decoder_frame_source.h"
#include "output/gif_size_estimate.h"
#include "video/ff_decoder.h"

namespace output {

std::string OpenErrorText(OpenError error) {
  switch (error) {
    case OpenError::None:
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

Conversion::Conversion() = default;
Conversion::~Conversion() = default;

OpenError Conversion::Open(const std::string& path, const std::string& libraryFolder) {
  Detach();
  openDetail_.clear();
  std::error_code error;
  // Only a name that leads nowhere is missing; one that cannot be followed (a loop of links, a
  // folder without permission) is there, and the open below says why it cannot be read.
  if (!std::filesystem::exists(path, error) &&
      (!error || error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)) {
    return OpenError::NoSuchFile;
  }
  auto decoder = std::make_unique<video::TFFDecoder>();
  if (stopCheck_) decoder->SetStopCheck(stopCheck_);
  decoder->SetInputFormat(inputFormat_);
  try {
    if (!decoder->LibrariesLoaded() && !decoder->LoadLibraries(libraryFolder)) return OpenError::LibrariesUnusable;
    if (!decoder->OpenFile(path)) {
      openDetail_ = decoder->LastError();
      switch (decoder->LastFailure()) {
        case video::TFFDecoder::Failure::Stopped: return OpenError::Stopped;
        case video::TFFDecoder::Failure::PictureTooLarge: return OpenError::PictureTooLarge;
        case video::TFFDecoder::Failure::NotAVideo: return OpenError::NotAVideo;
        case video::TFFDecoder::Failure::Unreadable: return OpenError::Unreadable;
        default: return OpenError::NotRecognised;
      }
    }
  } catch (const std::exception&) {
    return OpenError::LibrariesUnusable;
  }
  video::TFileStreamInfo file;
  video::TVideoStreamInfo stream;
  decoder->GetFileInfo(file);
  decoder->GetVideoStreamInfo(stream);  // fails without a video stream, leaving -1 everywhere
  const std::optional<ClipFacts> facts =
      DeriveClipFacts(file.Duration, stream.Width, stream.Height, stream.FrameRateNum, stream.FrameRateDen);
  if (!facts) return OpenError::NotRecognised;
  const bool hasVideo = decoder->VideoStreamCount() > 0;
  decoder_ = std::move(decoder);
  ownSource_ = std::make_unique<DecoderFrameSource>(*decoder_);
  Attach(*ownSource_, *facts, path, hasVideo);
  return OpenError::None;
}

void Conversion::Attach(FrameSource& source, const ClipFacts& facts, const std::string& videoPath, bool hasVideo) {
  source_ = &source;
  plan_.emplace(facts, videoPath);
  hasVideo_ = hasVideo;
  videoEndedAt_ = platform::NoTimestamp;
  plannedPictures_ = 0;
  frames_.clear();
  listFromStretch_ = false;
}

void Conversion::Detach() {
  source_ = nullptr;
  plan_.reset();
  hasVideo_ = false;
  frames_.clear();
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
    return DetectBlackBars(SampleStretch(*source_, settings.RangeStart, settings.RangeEnd));
  } catch (const std::exception&) {
    return std::nullopt;  // pictures of another size midway, or a decoder failure: no crop found
  }
}

std::uint64_t Conversion::EstimateGifSize(const StripCounters& strip) {
  if (source_ == nullptr || strip.IncludedCount <= 0) return 0;
  const GenerationSettings& settings = plan_->Generation();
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
    if (const std::optional<FrameReduction>& reduction = file.Reduction())
      for (platform::Picture& picture : sample)
        picture = gif::ReducePicture(picture, reduction->Mode, reduction->Dither, reduction->PaletteBits);
    return output::EstimateAnimationSize(file.Options(), sample, strip.IncludedCount, file.DelayMs());
  } catch (const std::exception&) {
    return 0;  // a frame that cannot be prepared or encoded gives no estimate
  }
}

void Conversion::RequestStop() {
  stop_.store(true);
  extractCancel_.store(true);
  stillCancel_.store(true);
  state_.GenerationCancel.store(true);
}

ConversionResult Conversion::Run(ConversionEvents& events) {
  ConversionResult result;
  stop_ = false;
  if (source_ == nullptr || !hasVideo_) {
    result.Outcome = RunOutcome::NoVideo;
    return result;
  }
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
      result.Extraction.Error = result.StillFrames.Error;
      return result;
    }
  }
  result.Generation = Generate(events);
  ReleaseKeptFrames();
  return result;
}

}  // namespace output
