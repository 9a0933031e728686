#include "cli/convert.h"

#include <cctype>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "cli/progress_bar.h"
#include "output/decoder_frame_source.h"
#include "video/ff_decoder.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using platform::Microseconds;

// The main window's messages, without the leading spaces that centred them in the box.
const char* const kNotRecognised = "Can not be recognize the video format!";
const char* const kNoVideoStream = "Please input video file.";
const char* const kLaunchError = "Launch error, please reinstall.";

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \r\n");
  return text.substr(first, last - first + 1);
}

// The first letter of an answer typed at the prompt, in lower case; 0 for a blank answer.
char FirstLetter(const std::string& answer) {
  for (const char ch : answer) {
    if (std::isspace(static_cast<unsigned char>(ch)) == 0) return static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return '\0';
}

// The folder the program runs from; the decoder is told of its LibAV folder as the windows tell it.
fs::path ProgramFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
}

// Answers the engine: progress on the bar, Ctrl-C as GenerationCancel, the overwrite
// question by the chosen policy or by asking on the terminal, written files on out.
class ConsoleCallbacks : public output::GenerationCallbacks, public output::ExtractionCallbacks {
 public:
  ConsoleCallbacks(Console& console, const ConvertOptions& options, const std::atomic<bool>& interrupted)
      : console_(console),
        policy_(options.overwrite),
        video_(options.video),
        interrupted_(interrupted),
        bar_(console.err, console.progress) {}

  void Watch(std::atomic<bool>* cancel) { cancel_ = cancel; }

  // Extraction.
  void SetProgressMaximum(std::int64_t maximum) override { bar_.Begin("Reading   ", "frames", maximum); }
  void SetProgress(std::int64_t position) override {
    Poll();
    bar_.Update(position);
  }

  // Generation. The gauge of the frame loop moves per decoded frame and so reaches its end
  // early; the bar counts the pictures reached instead. Ranges set once pictures were
  // reached belong to the finish: 0..100 the writing of the GIF file, any other the
  // best-quality palette pass.
  void SetProgressRange(int minimum, int maximum) override {
    Poll();
    inLoop_ = named_ == 0;
    if (inLoop_) {
      bar_.Begin("Converting", "frames", maximum - minimum);
    } else if (minimum == 0 && maximum == 100) {
      bar_.Begin("Writing   ", "%", 100);
    } else {
      bar_.Begin("Palette   ", "frames", maximum - minimum);
    }
  }
  void SetProgress(int value) override {
    Poll();
    if (!inLoop_) bar_.Update(value);
  }
  void LetEventsRun() override { Poll(); }

  output::MessageReply ShowMessage(output::MessageMode mode, const std::string& text, const std::string& hint) override {
    if (mode != output::MessageMode::Overwrite) return {};  // notices are reported from the result; never open folders
    output::MessageReply reply;
    // Replacing the video being converted (a GIF turned into a GIF beside itself) would lose
    // the user's file, so that one is refused whatever the policy.
    std::error_code error;
    if (fs::equivalent(lastNamed_, video_, error)) {
      ownInput_ = true;
      return reply;
    }
    switch (policy_) {
      case OverwritePolicy::Always:
        reply.MessageAnswer = true;
        reply.OverwriteAll = true;
        return reply;
      case OverwritePolicy::Never:
        refused_.push_back(lastNamed_);
        return reply;
      case OverwritePolicy::Ask:
        break;
    }
    if (!console_.interactive) {
      refused_.push_back(lastNamed_);
      return reply;
    }
    bar_.Clear();
    for (;;) {
      console_.err << lastNamed_ << " already exists. Overwrite? [y]es, [a]ll, [n]o, [c]ancel: " << std::flush;
      std::string answer;
      // End of input (or Ctrl-C while waiting) cancels.
      const char c = std::getline(console_.in, answer) ? FirstLetter(answer) : 'c';
      if (c == 'y') {
        reply.MessageAnswer = true;
      } else if (c == 'a') {
        reply.MessageAnswer = true;
        reply.OverwriteAll = true;
      } else if (c == 'n') {
        refused_.push_back(lastNamed_);
      } else if (c == 'c') {
        reply.MessageCancelled = true;
        refused_.push_back(lastNamed_);
      } else {
        continue;
      }
      return reply;
    }
  }

  void OutputNamed(const std::string& path) override {
    lastNamed_ = path;
    ++named_;
    if (inLoop_) bar_.Update(named_);
  }
  void OutputWritten(const std::string& path) override {
    bar_.Clear();
    console_.out << path << "\n" << std::flush;
  }

  void ClearBar() { bar_.Clear(); }
  const std::vector<std::string>& Refused() const { return refused_; }
  bool RefusedOwnInput() const { return ownInput_; }

 private:
  void Poll() {
    if (cancel_ != nullptr && interrupted_.load()) cancel_->store(true);
  }

  Console& console_;
  OverwritePolicy policy_;
  std::string video_;
  const std::atomic<bool>& interrupted_;
  std::atomic<bool>* cancel_ = nullptr;
  ProgressBar bar_;
  int named_ = 0;         // pictures the frame loop has reached
  bool inLoop_ = false;   // the bar shows the frame loop
  std::string lastNamed_;
  std::vector<std::string> refused_;
  bool ownInput_ = false;  // the output would have replaced the video itself
};

}  // namespace

LoadedClip LoadClip(video::TFFDecoder& decoder, const std::string& path) {
  LoadedClip clip;
  clip.exitCode = kExitInput;
  std::error_code error;
  if (!fs::exists(path, error)) {
    clip.message = path + ": no such file";
    return clip;
  }
  try {
    if (!decoder.LibrariesLoaded() && !decoder.LoadLibraries((ProgramFolder() / "LibAV").string())) {
      clip.message = kLaunchError;
      return clip;
    }
    if (!decoder.OpenFile(path)) {
      clip.message = kNotRecognised;
      if (decoder.LastFailure() == video::TFFDecoder::Failure::Stopped) {
        clip.message = "Stopped: nothing was written.";
        clip.exitCode = kExitStopped;
      } else if (decoder.LastFailure() == video::TFFDecoder::Failure::PictureTooLarge) {
        clip.message = "mottlecast-cli: " + decoder.LastError();
      }
      return clip;
    }
  } catch (const std::exception&) {
    clip.message = kLaunchError;
    return clip;
  }
  video::TFileStreamInfo file;
  video::TVideoStreamInfo stream;
  decoder.GetFileInfo(file);
  decoder.GetVideoStreamInfo(stream);  // fails without a video stream, leaving -1 everywhere
  clip.videoStreams = decoder.VideoStreamCount();
  clip.facts = DeriveClipFacts(file.Duration, stream.Width, stream.Height, stream.FrameRateNum, stream.FrameRateDen);
  if (!clip.facts) {
    clip.message = kNotRecognised;
    return clip;
  }
  clip.exitCode = kExitDone;
  return clip;
}

ConversionPlan PlanConversion(const ConvertOptions& o, const ClipFacts& facts, const std::string& videoPath) {
  const Microseconds start = o.start.value_or(0);
  const Microseconds end = o.end.value_or(facts.duration);
  if (start >= facts.duration) {
    throw UsageError("--start " + FormatLongTime(start) + " is not before the end of the clip (" +
                     FormatLongTime(facts.duration) + ")");
  }
  if (end > facts.duration) {
    throw UsageError("--end " + FormatLongTime(end) + " is past the end of the clip (" + FormatLongTime(facts.duration) + ")");
  }
  if (start >= end) throw UsageError("--start must be before --end");

  ConversionPlan plan;
  output::ExtractionSettings& x = plan.extraction;
  x.RangeStart = start;
  x.RangeEnd = end;
  x.ClipFrameRate = static_cast<int>(facts.frameRate);
  x.IPS = o.imagesPerSecond;
  x.MakeThumbnails = false;

  output::GenerationSettings& g = plan.generation;
  g.Format = static_cast<output::OutputFormat>(o.format);
  g.ToFolder = !o.outputDir.empty();
  g.DestinationFolder = o.outputDir;
  g.Quality = static_cast<output::GifQuality>(o.gifQuality);
  g.DitherColor = o.dither;
  g.Cycle = static_cast<output::CycleItem>(o.cycle);
  g.LoopCount = output::LoopCountForCycle(g.Cycle);
  g.DelayText = o.delayText;
  g.Still.JpegQuality = o.jpegQuality;
  g.Still.Bmp = static_cast<output::BmpColors>(o.bmpColors);
  g.Still.Tga = static_cast<output::LayeredColors>(o.tgaColors);
  g.Still.TgaCompression = o.tgaCompression;
  g.Still.Tif = static_cast<output::LayeredColors>(o.tifColors);
  g.Still.TifCompressionKind = static_cast<output::TifCompression>(o.tifCompression);
  g.Still.Ico = static_cast<output::IcoColors>(o.icoColors);
  static constexpr int kIcoSides[] = {16, 32, 64};
  g.Still.IcoSize = kIcoSides[o.icoSize];
  g.Still.IcoTransparent = o.icoTransparent.has_value();
  if (o.icoTransparent) g.Still.IcoTransparentColor = *o.icoTransparent;

  std::error_code error;
  const fs::path absolute = fs::absolute(videoPath, error);
  g.VideoPath = error ? videoPath : absolute.lexically_normal().string();
  const OutputSize size = ConstrainedSize(facts.width, facts.height, o.width, o.height);
  if (size.width == 0 || size.height == 0) {
    throw UsageError((o.width ? "--width " + std::to_string(*o.width) : "--height " + std::to_string(o.height.value_or(0))) +
                     " keeps the clip's proportion at a size of " + std::to_string(size.width) + " x " +
                     std::to_string(size.height) + "; give a larger value or both --width and --height");
  }
  g.PicWidth = size.width;
  g.PicHeight = size.height;
  g.Filter = static_cast<output::ResizeFilter>(o.filter);
  g.TvWall = o.tvWall;
  g.Rows = o.rows;
  g.Columns = o.columns;
  g.Spacing = o.spacing;
  g.IPS = o.imagesPerSecond;
  g.ClipWidth = facts.width;
  g.ClipHeight = facts.height;
  g.ClipFrameRate = static_cast<int>(facts.frameRate);
  g.RangeStart = start;
  g.RangeEnd = end;
  g.SelectedEffect = o.effect;
  return plan;
}

int RunProbe(const std::string& path, Console& console) {
  video::TFFDecoder decoder;
  const LoadedClip clip = LoadClip(decoder, path);
  if (!clip.facts) {
    console.err << clip.message << "\n";
    return clip.exitCode;
  }
  // Facts of a file without pictures would be made up.
  if (clip.videoStreams <= 0) {
    console.err << path << ": no video stream\n";
    return kExitInput;
  }
  for (const std::string& line : ProbeLines(*clip.facts)) console.out << line << "\n";
  return kExitDone;
}

int RunConvert(const ConvertOptions& options, Console& console, const std::atomic<bool>& interrupted) {
  video::TFFDecoder decoder;
  // Ctrl-C also ends a read that waits for data (a pipe whose writer stalls).
  decoder.SetStopCheck([&interrupted] { return interrupted.load(); });
  const LoadedClip clip = LoadClip(decoder, options.video);
  if (!clip.facts) {
    console.err << clip.message << "\n";
    return clip.exitCode;
  }
  if (clip.videoStreams <= 0) {
    console.err << kNoVideoStream << "\n";
    return kExitInput;
  }
  ConversionPlan plan;
  try {
    plan = PlanConversion(options, *clip.facts, options.video);
  } catch (const UsageError& e) {
    console.err << "mottlecast-cli: " << e.what() << "\n";
    return kExitUsage;
  }
  if (!options.outputDir.empty()) {
    // The whole path is made, so scripts can name a fresh nested folder.
    std::error_code error;
    fs::create_directories(options.outputDir, error);
    if (error || !fs::is_directory(options.outputDir, error)) {
      console.err << "mottlecast-cli: cannot create the output folder " << options.outputDir
                  << (error ? ": " + error.message() : std::string()) << "\n";
      return kExitOutput;
    }
  }

  ConsoleCallbacks callbacks(console, options, interrupted);
  output::DecoderFrameSource source(decoder);
  output::FrameList frames;
  std::atomic<bool> extractCancel{false};
  callbacks.Watch(&extractCancel);
  const output::ExtractionResult extraction = output::ExtractFrames(source, plan.extraction, frames, callbacks, extractCancel);
  callbacks.ClearBar();
  if (extraction.Cancelled || interrupted.load()) {
    console.err << "Stopped: nothing was written.\n";
    return kExitStopped;
  }
  if (extraction.Counters.IncludedCount == 0) {
    if (extraction.Decoded == 0 || frames.empty()) {
      console.err << "mottlecast-cli: no frame of the video could be decoded"
                  << (extraction.Error.empty() ? std::string() : ": " + extraction.Error) << "\n";
      return kExitInput;
    }
    // Frames were read, but the one-in-SampleStep picking kept none inside the stretch.
    console.err << "mottlecast-cli: no picture falls between --start and --end at " << options.imagesPerSecond
                << " images per second; widen the stretch or raise --ips\n";
    return kExitUsage;
  }

  output::GenerationState state;
  callbacks.Watch(&state.GenerationCancel);
  const output::GenerationResult result = output::Generate(source, frames, plan.generation, callbacks, state);
  callbacks.ClearBar();

  switch (result.Outcome) {
    case output::GenerationOutcome::Cancelled:
      console.err << "Stopped: no file is left half-written.\n";
      return kExitStopped;
    case output::GenerationOutcome::NoFolder:
    case output::GenerationOutcome::FolderUnusable:
      console.err << "mottlecast-cli: " << Trimmed(result.Message) << " (" << options.outputDir << ")\n";
      return kExitOutput;
    case output::GenerationOutcome::Finished:
      break;
    default:  // refused (a picture too large to make) or an unexpected failure; Message says which
      console.err << "mottlecast-cli: " << Trimmed(result.Message) << "\n";
      return kExitOutput;
  }
  for (const std::string& failure : result.Failures) console.err << "mottlecast-cli: " << failure << "\n";
  for (const std::string& path : callbacks.Refused()) {
    console.err << "mottlecast-cli: " << path << " already exists; not overwritten (use --overwrite)\n";
  }
  if (callbacks.RefusedOwnInput()) {
    console.err << "mottlecast-cli: the output would replace the video " << options.video
                << " itself; choose another folder with -o\n";
  }
  if (result.Failed > 0) return kExitOutput;
  if (result.Declined > 0) return kExitStopped;
  if (result.Written.empty()) {
    console.err << "mottlecast-cli: no frame of the stretch could be decoded\n";
    return kExitInput;
  }
  return kExitDone;
}

}  // namespace cli
