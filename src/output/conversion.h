// One conversion as every front end drives it: open a clip and read its facts, plan, extract
// the strip, generate from the (possibly edited) frame list, or all of it in one call.
//
//   output::Conversion c;                       // the command line
//   if (c.Open(path) == output::OpenError::None) {
//     c.Plan().SetRange(start, end);            // ... each setter returns a PlanError
//     const output::ConversionResult r = c.Run(events);
//   }
//
// The windows attach the main window's decoder at every load, set the plan from their controls,
// call Extract() from the convert command and Generate() from the output window's start button:
//
//   conversion.Attach(player.Frames(), facts, path);  // the main window's load
//   conversion.Plan().SetRange(start, end);           // ... a refused value is shown as PlanErrorText
//   conversion.Extract(events);                        // the strip of the output window
//   conversion.Generate(events);                       // its start button
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "output/clip_facts.h"
#include "output/conversion_events.h"
#include "output/conversion_plan.h"
#include "output/extraction.h"
#include "output/fit_search.h"
#include "output/frame_list.h"
#include "output/frame_source.h"
#include "output/frame_strip.h"
#include "output/generation.h"
#include "output/still_frames.h"

namespace video {
class TFFDecoder;
}

namespace output {

// Why a clip could not be opened.
enum class OpenError {
  None,
  NoSuchFile,         // nothing at that path
  LibrariesUnusable,  // the FFmpeg libraries are missing or of another version
  NotRecognised,      // not a file FFmpeg can open and probe, or its values cannot be derived
  PictureTooLarge,    // the video's pictures are over the size limit (OpenDetail() names it)
  NotAVideo,          // text FFmpeg would draw as pictures, its format not named (OpenDetail() says so)
  Unreadable,         // there, but it cannot be opened for reading (OpenDetail() is the system's reason)
  Stopped,            // the stop check said stop while the file was read (a pipe that stalled)
};

// The program's text for an open error, as the main window shows it, without padding (empty
// for NoSuchFile, which the windows never meet: their file dialog only offers what exists).
std::string OpenErrorText(OpenError error);
// The text for a loaded file without a video stream, which the windows load but do not convert.
std::string NoVideoStreamText();
// The lines both front ends give for a file that is not there and for one without a video
// stream: "<path>: no such file", "<path>: no video stream".
std::string NoSuchFileLine(const std::string& path);
std::string NoVideoStreamLine(const std::string& path);
// Whether nothing is at path. A name that cannot be followed (a loop of links, a folder without
// permission) is there: opening it says why it cannot be read.
bool NothingAt(const std::string& path);
// Why decoder's last open failed, as an OpenError (NotRecognised for a failure it has no
// words of its own for).
OpenError OpenErrorOf(const video::TFFDecoder& decoder);
// The line both front ends give for a refused open that names its cause: "<path>: no such
// file", the size limit the pictures pass, "<path>: too many levels of symbolic links" (the
// system's reason for a file that cannot be read), text that is not a video. detail is
// Conversion::OpenDetail() (the decoder's words). Empty for the other errors, which
// OpenErrorText words.
std::string OpenRefusalLine(OpenError error, const std::string& path, const std::string& detail);

// How a one-call conversion ended.
enum class RunOutcome {
  Generated,         // generation ran: Generation tells the rest
  NoVideo,           // the file has no video stream (or no clip is open)
  Stopped,           // a stop was asked for before generation began; nothing was written
  NothingDecoded,    // not one frame of the stretch could be decoded (Extraction.Error says why)
  NothingInStretch,  // frames were decoded, but the stepping kept none inside the stretch
  OutOfMemory,       // memory ran out while the stretch was read; nothing was written
};

// What the size search chose for a run fitted to a destination (ConversionPlan::SetFit).
struct FitReport {
  bool used = false;             // the run was fitted
  std::string preset;            // the preset's name
  std::uint64_t maxBytes = 0;    // its limit
  bool fits = false;             // a file within the limit was written
  FitCandidate choice;           // what was encoded last: the file written when it fits
  std::string quality;           // its level in its encoder's words
  std::string text;              // "GIF, 640×360, 15 images/s, 256 colours, ...: 9.6 MB" (its encoded size)
  TrialResult predicted;         // the search's prediction for its first choice
  int trials = 0;                // trial encodes on the sample
  int fullEncodes = 0;           // encodes of the whole stretch
};

struct ConversionResult {
  RunOutcome Outcome = RunOutcome::Generated;
  ExtractionResult Extraction;
  StillFramesResult StillFrames;  // with a still-frame threshold in the plan
  GenerationResult Generation;
  FitReport Fit;
};

// The most times a fitted run encodes the whole stretch before it gives up.
inline constexpr int kMostFullEncodes = 6;

class Conversion {
 public:
  Conversion();
  ~Conversion();
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // Opens path in a decoder of the conversion's own and derives the clip's facts; the FFmpeg
  // libraries are looked for in libraryFolder. The plan starts from the window defaults.
  OpenError Open(const std::string& path, const std::string& libraryFolder = {});
  // The decoder's own words for the last failed Open (the size over the limit, ...).
  const std::string& OpenDetail() const { return openDetail_; }
  // The FFmpeg format Open() reads the file as (a demuxer's name, "tty" for text art); empty
  // (the default) finds it from the file. Set it before Open().
  void SetInputFormat(std::string name) { inputFormat_ = std::move(name); }
  // Asked by the decoder of Open() whenever a read waits (a pipe whose writer stalls) and
  // between packets; true makes reading fail at once. For a Ctrl-C flag set by a signal
  // handler, so that a read that blocks can be stopped. Set it before Open().
  void SetStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }
  // Or reads frames from source, which the caller keeps open (the main window's decoder, a
  // test double), for the clip at videoPath with the given facts.
  void Attach(FrameSource& source, const ClipFacts& facts, const std::string& videoPath, bool hasVideo = true);
  // Lets go of the clip: no source, no plan, no frames (a load that failed, the window closing).
  void Detach();
  // Whether a clip is open or attached.
  bool Attached() const { return source_ != nullptr; }

  // Facts() and Plan() only once a clip is open or attached (Extract, Generate and Run
  // without one report it in their results).
  const ClipFacts& Facts() const { return plan_->Facts(); }
  bool HasVideo() const { return hasVideo_; }
  ConversionPlan& Plan() { return *plan_; }
  const ConversionPlan& Plan() const { return *plan_; }

  // Stepping through the stretch: fills Frames(), with thumbnails when asked, and keeps the
  // output pictures of the frames that may be included within the plan's budget, so that
  // Generate() decodes nothing when the list is generated as extracted or with fewer frames.
  ExtractionResult Extract(ConversionEvents& events, bool thumbnails = true);
  FrameList& Frames() { return frames_; }
  const FrameList& Frames() const { return frames_; }
  // Writes the included frames of Frames() (as the strip left them).
  GenerationResult Generate(ConversionEvents& events);
  // "Remove still frames" on Frames() at threshold (still_frames.h); RequestStop cancels it.
  StillFramesResult RemoveStillFrames(double threshold, ConversionEvents& events);
  // "Auto" crop: the black bars around the picture over a few pictures of the plan's stretch
  // (auto_crop.h); the whole picture when there are none, nullopt when no picture could be
  // read or every one was black. Moves the source's reading position.
  std::optional<CropRect> DetectCrop();
  // Frees the kept output pictures (the output window closed).
  void ReleaseKeptFrames() { ReleasePrepared(frames_); }

  // About how many bytes the animated GIF of the plan would take from the entries of Frames()
  // that `strip` includes, judged from a few of them (EstimateAnimatedGifSize): their kept
  // pictures, else the same frames decoded again. 0 when the plan writes no animated GIF or a
  // TV Wall, no frame is included, or the sample cannot be made.
  std::uint64_t EstimateGifSize(const StripCounters& strip);
  // The same for the animated WebP, APNG or AVIF of the plan (EstimateAnimationSize, the sample
  // reduced first for an animated PNG with a palette); 0 for any other output.
  std::uint64_t EstimateAnimationSize(const StripCounters& strip);

  // The whole conversion in one call: extraction without thumbnails, the still frames removed
  // when the plan has a threshold, then generation from the frames it kept, so the stretch is
  // decoded once (twice only when the kept pictures would pass the budget). With no strip to show, the extraction reads the stretch alone
  // and, for an animated GIF whose frames are reduced each on its own, keeps them reduced.
  // Fitted to a destination (Plan().Fit()), an animated GIF is made in High Fidelity: a
  // sample of the stretch is read, the size search chooses on it (SearchFit), the choice is
  // encoded in full and written when it keeps within the limit, else the next smaller
  // candidate (CorrectAfterFull), at most kMostFullEncodes times; the same clip, stretch and
  // preset give the same file. Nothing is written when nothing fits (DoesNotFit, and Fit says
  // what was tried). The plan is left as it was given.
  ConversionResult Run(ConversionEvents& events);

  // Asks the running stage to stop; lock-free, so a signal handler may call it.
  void RequestStop();
  // The run state the output window shares (GenerationRunning, OverwriteAll, LastOutputPath).
  GenerationState& State() { return state_; }

 private:
  ExtractionResult Extract(const ExtractionSettings& settings, ConversionEvents& events);
  ConversionResult RunPlanned(ConversionEvents& events);
  ConversionResult RunFitted(ConversionEvents& events);

  std::unique_ptr<video::TFFDecoder> decoder_;
  std::unique_ptr<FrameSource> ownSource_;
  FrameSource* source_ = nullptr;
  std::optional<ConversionPlan> plan_;
  bool hasVideo_ = false;
  FrameList frames_;
  GenerationState state_;
  std::atomic<bool> extractCancel_{false};
  std::atomic<bool> stillCancel_{false};
  std::atomic<bool> stop_{false};
  std::function<bool()> stopCheck_;
  std::string inputFormat_;
  // What the last extraction found about the video ending early, for the generation's finish.
  platform::Microseconds videoEndedAt_ = platform::NoTimestamp;
  std::int64_t plannedPictures_ = 0;
  std::string openDetail_;
  // The frame list came from Run's reading of the stretch alone: a generation that decodes
  // again must read it the same way for its pictures to meet their entries.
  bool listFromStretch_ = false;
};

}  // namespace output
