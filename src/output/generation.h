// Output generation: turns the included frames of a FrameList into an animated GIF, numbered
// still pictures or one TV Wall picture. Plain engine code: front ends drive it through the
// conversion object (conversion.h), which gives it GenerationSettings and ConversionEvents.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "output/animation_options.h"
#include "gif/hifi_encoder.h"
#include "output/conversion_events.h"
#include "output/frame_list.h"
#include "output/frame_source.h"
#include "output/output_types.h"
#include "output/still_options.h"
#include "platform/timing.h"

namespace output {

// Everything generation reads from the output window and the main window.
struct GenerationSettings {
  // Output window.
  OutputFormat Format = OutputFormat::AnimatedGif;
  bool ToFolder = false;            // RadioButton2 "To Folder " (else "Original Image Folder")
  std::string DestinationFolder;    // Edit1
  GifQuality Quality = GifQuality::BestQuality;
  bool DitherColor = true;
  CycleItem Cycle = CycleItem::AlwaysCycling;
  std::uint16_t LoopCount = 0;      // set with Cycle by the plan (LoopCountForCycle)
  std::string DelayText = "0.1";    // ani_delay, seconds
  // Animated GIF: each frame's delay from RealTimeDelays instead of DelayText, so the
  // animation lasts as long as the stretch at IPS images a second.
  bool RealTime = false;
  StillImageOptions Still;
  AnimatedImageOptions Animated;    // animated WebP, APNG and AVIF
  // Animated GIF in High Fidelity, animated WebP, APNG and AVIF: the largest file wanted in
  // bytes (0: no limit). The run then writes the best quality whose file fits, or nothing.
  std::uint64_t MaxBytes = 0;
  // High Fidelity: the encoder's settings (its best quality unless the size search chose a
  // step of the ladder), and with MaxBytes the ladder's top.
  gif::HifiSettings Hifi;
  // With MaxBytes: Hifi is a choice already made to fit, encoded once; a file over MaxBytes
  // is not written and the run ends DoesNotFit without a notice (EncodedBytes says how large
  // it came out), for the caller to choose again.
  bool EncodeOnce = false;
  // Animated GIF: measure how close the GIF's pictures are to the unreduced frames.
  bool Measure = false;

  // Main window.
  std::string VideoPath;            // full file name of the loaded video
  double PicWidth = 0;              // pic_width, used rounded
  double PicHeight = 0;             // pic_height, used rounded
  ResizeFilter Filter = ResizeFilter::Sharpen;
  bool TvWall = false;              // RadioButton2 "TV Wall"
  double Rows = 5;                  // row_info
  double Columns = 5;               // col_info
  double Spacing = 8;               // space_info, pixels
  double IPS = 1;                   // images per second
  int ClipWidth = 0;
  int ClipHeight = 0;
  int ClipFrameRate = 25;
  double FrameRate = 0;             // the stream's exact frame rate; 0 steps with ClipFrameRate
  platform::Microseconds RangeStart = 0;
  platform::Microseconds RangeEnd = 0;
  std::string SelectedEffect;       // effect name, empty or "None" for no effect
  CropRect Crop;                    // of the decoded picture, before the resize; none while Width is 0
  Overlays Text;                    // subtitles and captions drawn in after the effect

  // The animation's timing, applied to the included frames in order (output_timeline.h):
  // backwards, forwards then backwards, Speed times as fast (kMinSpeed..kMaxSpeed).
  bool Reverse = false;
  bool PingPong = false;
  double Speed = 1;

  // Set when the extraction that built the frame list found the video ending early (a file cut
  // short): the finish then says how far it got.
  platform::Microseconds VideoEndedAt = platform::NoTimestamp;
  std::int64_t PlannedPictures = 0;
  // The frame list came from an extraction with StretchOnly: when its pictures must be decoded
  // again, the reading starts where that extraction's did.
  bool StretchOnly = false;
  // Threads that make the pictures: 0 one per core, 1 all on the calling thread. The files,
  // questions and progress are the same whatever the number.
  int Threads = 0;
  // Disk space the decoded frames of a best-quality animated GIF may take beside the output
  // while their palette is chosen (two bytes a pixel, three when measuring); 0 (the default)
  // is what the destination's file system has free. Past it the run is refused.
  std::int64_t StripBudgetBytes = 0;
};

// Run state shared with the output window. GenerationCancel may be set from LetEventsRun,
// from another thread or from a signal handler (a lock-free atomic).
struct GenerationState {
  std::atomic<bool> GenerationRunning{false};
  std::atomic<bool> GenerationCancel{false};
  bool OverwriteAll = false;
  std::string LastOutputPath;
};

// How a run ended.
enum class GenerationOutcome {
  Finished,            // the loop ended normally (files may still have been declined or failed)
  Cancelled,           // GenerationCancel: nothing more was written, no message shown
  NoFolder,            // "To Folder " with an empty folder text
  FolderUnusable,      // the folder did not exist and could not be created
  Refused,             // a picture the run needs is too large to hold or to store
  Failed,              // an unexpected failure outside any one picture ended the run (Message says why)
  DoesNotFit,          // even the lowest quality does not fit MaxBytes: nothing was written (Message says why)
};

// What one run did.
struct GenerationResult {
  GenerationOutcome Outcome = GenerationOutcome::Finished;
  int PictureTotal = 0;                    // pictures the run set out to produce
  int Processed = 0;                       // included frames reached (`number`)
  int Declined = 0;                        // files the user chose not to overwrite (and a Cancel)
  // Files whose names were taken while this run made them (another program wrote there
  // meanwhile): kept as they are, this run's picture dropped; counted in Declined.
  std::vector<std::string> KeptExisting;
  std::vector<std::string> Written;        // files written completely, in order
  int Failed = 0;                          // pictures that could not be produced or written
  std::vector<std::string> Failures;       // one message per failed picture
  std::string Message;                     // the notice text of NoFolder, FolderUnusable or Refused
  std::string DelayText;                   // ani_delay as the run rewrote it (animated GIF only; else unchanged)
  bool OutOfMemory = false;                // memory ran out: the run ended there (Failures say where)
  // The video ended before the stretch did (cut short before or during the run): when its last
  // picture showed, how many pictures were made and how many the stretch would have given.
  bool VideoEndedEarly = false;
  platform::Microseconds VideoEndedAt = platform::NoTimestamp;
  std::int64_t PicturesMade = 0;
  std::int64_t PlannedPictures = 0;
  bool RefusedOwnInput = false;            // an output file was the video itself and was left alone
  bool FromKeptFrames = false;             // the pictures came from the frames the extraction kept
  std::string FitChoice;                   // with MaxBytes: the quality the size search chose, and the file size
  std::uint64_t EncodedBytes = 0;          // with EncodeOnce: the size of the one encoding, written or not
  // The animated GIF written: its size in bytes (-1 when none was), frames and their delays
  // in hundredths of a second, as they are in the file.
  std::int64_t GifBytes = -1;
  int GifFrames = 0;
  std::vector<int> GifDelays;
  // The animated WebP, APNG or AVIF written: its size in bytes (-1 when none was), its frames
  // and the delay each was given, in milliseconds.
  std::int64_t AnimationBytes = -1;
  int AnimationFrames = 0;
  std::vector<int> AnimationDelaysMs;
  // With Measure: PSNR (dB) and SSIM of what the GIF shows against the unreduced frames.
  bool Measured = false;
  double Psnr = 0;
  double Ssim = 0;
};

// The notice of a run in which pictures failed: how many, and the first reason; for an
// animated GIF that was not written (animatedGif), that the GIF could not be written and why.
std::string FailureNotice(const GenerationResult& result, bool animatedGif = false);
// The question added to it when a file was written nonetheless.
inline constexpr const char* kOpenFolderLine = "Do you want to open destination folder?";

// Runs one generation over `frames` (their Included flags, copied when the run starts); never throws. When every included
// entry holds a prepared frame of this run's look, those are used and nothing is decoded;
// otherwise full-size frames are read from `source` with the extraction's seek and stepping.
// Errors producing one picture skip that picture and are counted; such a run ends with
// FailureNotice instead of the finish question. An existing file that is
// the video itself (settings.VideoPath) is never replaced. Not re-entrant: while
// state.GenerationRunning is set, callers only set GenerationCancel.
GenerationResult Generate(FrameSource& source, const FrameList& frames, const GenerationSettings& settings,
                          ConversionEvents& events, GenerationState& state);

// The colour reduction of a GIF quality.
palette::ReductionMode ReductionFor(GifQuality quality);

// The reduction an animated GIF of these settings puts each frame through on its own, which
// an extraction may do ahead (ExtractionSettings::Reduce); none for best quality and High
// Fidelity (their palettes come from all the frames), TV Walls, and runs that measure the
// reduction (they need the unreduced frames).
std::optional<FrameReduction> ReductionAhead(const GenerationSettings& settings);

// The look generation gives every picture: the rounded output size, the filter and the effect.
FrameLook LookOf(const GenerationSettings& settings);

}  // namespace output
