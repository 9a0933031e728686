// The plan of one conversion: every choice the main window and the output window hold, checked
// where it is set, so that extraction and generation can trust what they are given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output/clip_facts.h"
#include "output/crop.h"
#include "output/destination_presets.h"
#include "output/extraction.h"
#include "output/generation.h"
#include "output/output_naming.h"
#include "output/output_types.h"
#include "output/still_options.h"
#include "overlay/caption.h"
#include "platform/timing.h"

namespace output {

// A destination the conversion is fitted to: the size search chooses the output size, the
// images per second and the quality for the best pictures whose file keeps within the
// preset's limits, unless the user fixed the rate or the size.
struct FitTarget {
  DestinationPreset preset;
  bool keepRate = false;  // the plan's images per second is the only rate tried
  bool keepSize = false;  // the plan's output size is the only size tried
};

// Why a choice was refused; None when it was taken. A refused choice leaves the plan as it was.
enum class PlanError {
  None,
  StartNotInClip,     // the start is negative or not before the end of the clip
  EndPastClip,        // the end lies past the end of the clip
  StartNotBeforeEnd,  // the stretch is empty
  RateOutOfRange,     // images per second outside kMinImagesPerSecond..kFieldMax
  SizeOutOfRange,     // an output side outside 1..kFieldMax
  SizeCollapses,      // one side given: keeping the clip's proportion makes the other 0
  SizePastLimit,      // one side given: keeping the clip's proportion takes the other past kFieldMax
  GridOutOfRange,     // TV Wall rows or columns outside 1..kFieldMax, spacing outside 0..kFieldMax
  DelayOutOfRange,    // a delay outside 0..kMaxDelaySeconds
  CycleOutOfRange,    // not one of the CycleTimes items
  ChoiceOutOfRange,   // a format, quality, filter or still-picture option outside its list or range
  AnimationOptionOutOfRange,  // an animated WebP, APNG or AVIF option outside its list or range
  UnknownEffect,      // not one of the effect names
  CropTooSmall,       // a crop side below kMinCropSide
  CropOutsidePicture, // the crop rectangle reaches outside the clip's picture
  SpeedOutOfRange,    // a speed outside kMinSpeed..kMaxSpeed
  ThresholdOutOfRange,  // a still-frame threshold outside kMinStillThreshold..kMaxStillThreshold
  CaptionRefused,     // a caption CheckCaption refuses (overlay::CheckCaption says why)
  TextUnavailable,    // the text renderer (libass) could not start
  SubtitlesUnreadable,  // the subtitles cannot be read (SubtitleMessage() says why)
};

// Where burnt-in subtitles come from.
struct SubtitleSource {
  enum class Kind { None, Stream, File };
  Kind From = Kind::None;
  int Stream = 0;    // Stream: the clip's subtitle stream, 0 for its first
  std::string File;  // File: a subtitle file (.srt, .ass, ...)
  friend bool operator==(const SubtitleSource&, const SubtitleSource&) = default;
};

// The program's words for a refused choice, as the windows show them (empty for None).
std::string PlanErrorText(PlanError error);

// The largest value the windows' number fields take.
inline constexpr int kFieldMax = 10000;
// The smallest number of images per second the field takes.
inline constexpr double kMinImagesPerSecond = 0.1;
// The longest delay a GIF frame holds (hundredths of a second in 16 bits).
inline constexpr double kMaxDelaySeconds = 655.35;

// The checks the setters make, for front ends that read values before a clip is open.
PlanError CheckImagesPerSecond(double ips);
PlanError CheckSide(int side);
PlanError CheckGrid(int rows, int columns, int spacing);
PlanError CheckDelaySeconds(double seconds);
PlanError CheckStillOptions(const StillImageOptions& options);
PlanError CheckAnimatedOptions(const AnimatedImageOptions& options);

class ConversionPlan {
 public:
  // The choices as the windows hold them right after `facts`' clip was loaded: the whole clip,
  // the clip's size (within the fields' range), "Sharpen", 1 image per second, "General", no
  // effect; an animated GIF of best quality with dithering, 0.1 s, always cycling, written
  // beside the video. videoPath is made absolute.
  ConversionPlan(const ClipFacts& facts, const std::string& videoPath);

  const ClipFacts& Facts() const { return facts_; }

  // Main window.
  PlanError SetRange(platform::Microseconds start, platform::Microseconds end);
  PlanError SetImagesPerSecond(double ips);
  // Either side alone is kept and the other keeps the clip's proportion (ConstrainedSize);
  // neither gives the clip's size (within kFieldMax); both are taken as they are.
  PlanError SetSize(std::optional<int> width, std::optional<int> height);
  PlanError SetFilter(ResizeFilter filter);
  PlanError SetEffect(const std::string& name);  // one of kEffectChoices, spelled exactly
  void SetGeneralLayout();
  PlanError SetTvWall(int rows, int columns, int spacing);
  // The part of the clip's picture that is kept (in the pixels of the picture as shown), or
  // nullopt for all of it. The output size becomes the crop's, as a load makes it the clip's;
  // SetSize then keeps the crop's proportion.
  PlanError SetCrop(std::optional<CropRect> crop);
  std::optional<CropRect> Crop() const;
  // Captions drawn into the frames after the effect, each in its times (clip times); an empty
  // list for none. Every caption must pass overlay::CheckCaption.
  PlanError SetCaptions(std::vector<overlay::Caption> captions);
  const std::vector<overlay::Caption>& Captions() const { return captions_; }
  // Subtitles burnt in under the captions: the clip's own subtitle stream or a file. Reads them
  // at once; a refusal leaves the subtitles as they were and SubtitleMessage() says why.
  PlanError SetSubtitles(const SubtitleSource& source);
  const SubtitleSource& Subtitles() const { return subtitleSource_; }
  const std::string& SubtitleMessage() const { return subtitleMessage_; }

  // Output window.
  PlanError SetFormat(OutputFormat format);
  PlanError SetGifQuality(GifQuality quality, bool dither);
  // A delay in seconds; hundredths = round(seconds x 100).
  PlanError SetDelaySeconds(double seconds);
  // The delay field's text as typed, read as generation reads it (0.1 s when not a number).
  void SetDelayText(const std::string& text);
  // Real time: the delays play the stretch as long as it lasts at the images per second
  // (the delay text is then not used); off gives every frame the delay text's delay.
  void SetRealTime(bool realTime) { generation_.RealTime = realTime; }
  bool RealTime() const { return generation_.RealTime; }
  PlanError SetCycle(CycleItem cycle);
  PlanError SetStillOptions(const StillImageOptions& options);
  PlanError SetAnimatedOptions(const AnimatedImageOptions& options);
  // toFolder false: beside the video; true: into folder (generation refuses an empty one).
  void SetDestination(bool toFolder, const std::string& folder);
  // The animation's timing: Speed times as fast (kMinSpeed..kMaxSpeed), backwards, forwards
  // then backwards (output_timeline.h).
  PlanError SetSpeed(double speed);
  void SetReverse(bool reverse) { generation_.Reverse = reverse; }
  void SetPingPong(bool pingPong) { generation_.PingPong = pingPong; }
  // A one-call conversion (Conversion::Run) removes still frames at this threshold after the
  // extraction (still_frames.h); nullopt for none.
  PlanError SetStillThreshold(std::optional<double> threshold);
  std::optional<double> StillThreshold() const { return stillThreshold_; }
  // High Fidelity animated GIF, animated WebP, APNG and AVIF: the largest file wanted in
  // bytes, 0 for no limit.
  void SetMaxBytes(std::uint64_t bytes) { generation_.MaxBytes = bytes; }
  // Fitted to a destination (a preset, or a custom size for --max-size), or not (none).
  // Applies to an animated GIF that is not a TV Wall.
  void SetFit(std::optional<FitTarget> target) { fit_ = std::move(target); }
  const std::optional<FitTarget>& Fit() const { return fit_; }
  // High Fidelity at one step of the quality ladder the size search chose, encoded once and
  // written only when it keeps within `maxBytes` (GenerationSettings::EncodeOnce).
  void SetHifiChoice(const gif::HifiSettings& settings, std::uint64_t maxBytes) {
    generation_.Hifi = settings;
    generation_.MaxBytes = maxBytes;
    generation_.EncodeOnce = true;
  }
  // Animated GIF: measure PSNR and SSIM of the GIF against the unreduced frames.
  void SetMeasure(bool measure) { generation_.Measure = measure; }

  // How much memory the frames kept between extraction and generation may take.
  void SetKeepBudget(std::int64_t bytes) { keepBudget_ = bytes; }
  // Threads that make the pictures: 0 (the default) one per core, 1 everything on the
  // calling thread. Changes nothing in what is written.
  void SetThreads(int threads) { generation_.Threads = threads < 0 ? 0 : threads; }
  int Threads() const { return generation_.Threads; }

  std::uint32_t DelayHundredths() const { return ReadDelay(generation_.DelayText).Hundredths; }
  const std::string& DelayText() const { return generation_.DelayText; }
  std::uint16_t LoopCount() const { return generation_.LoopCount; }

  // Why the output files cannot have their names (a folder's name length limit), worked out
  // before anything is decoded for the pictures the stretch plans; empty when they can.
  std::string OutputNameProblem() const;

  // What extraction and generation are given; the extraction keeps frames with the
  // generation's look.
  ExtractionSettings Extraction(bool thumbnails) const;
  const GenerationSettings& Generation() const { return generation_; }

 private:
  // The overlays of the generation from the subtitles and captions held.
  void JoinText();

  ClipFacts facts_;
  GenerationSettings generation_;
  std::int64_t keepBudget_ = kDefaultKeepBudgetBytes;
  std::optional<FitTarget> fit_;
  std::optional<double> stillThreshold_;
  std::vector<overlay::Caption> captions_;
  std::shared_ptr<overlay::TextOverlay> captionOverlay_;
  SubtitleSource subtitleSource_;
  std::shared_ptr<overlay::TextOverlay> subtitleOverlay_;
  std::string subtitleMessage_;
};

}  // namespace output
