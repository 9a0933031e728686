#include "cli/convert.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "cli/json_text.h"
#include "cli/progress_bar.h"
#include "output/conversion.h"
#include "video/ff_decoder.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using output::FormatLongTime;
using output::OverwriteAnswer;
using output::PlanError;
using output::Stage;
using platform::Microseconds;

std::string JsonNumber(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  return buffer;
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

// Throws the UsageError of an --input-format that FFmpeg does not have.
void RequireKnownFormat(const std::string& name) {
  if (!name.empty() && !video::InputFormatKnown(name))
    throw UsageError("--input-format: '" + name + "' is not a format FFmpeg reads");
}

// Opens the clip as the main window's load opens it; the exit status and one line for
// standard error when that fails (a missing or unreadable file, a file FFmpeg cannot open or
// probe, text that is not a video, a clip whose values cannot be derived), to be said after
// the program's name when named is set.
int OpenClip(output::Conversion& conversion, const std::string& path, std::string& message, bool& named) {
  const output::OpenError error = conversion.Open(path, (ProgramFolder() / "LibAV").string());
  named = false;
  switch (error) {
    case output::OpenError::None: return kExitDone;
    case output::OpenError::NoSuchFile:
    case output::OpenError::Unreadable: message = output::OpenRefusalLine(error, path, conversion.OpenDetail()); break;
    case output::OpenError::PictureTooLarge:
      message = output::OpenRefusalLine(error, path, conversion.OpenDetail());
      named = true;
      break;
    case output::OpenError::NotAVideo:
      message = output::OpenRefusalLine(error, path, conversion.OpenDetail()) +
                "; --input-format names its format to read it all the same";
      break;
    case output::OpenError::Stopped: message = output::OpenErrorText(error); return kExitStopped;
    default: message = output::OpenErrorText(error); break;
  }
  return kExitInput;
}

// Answers the engine: stages and progress on the bar, Ctrl-C as a stop, the overwrite
// question by the chosen policy or by asking on the terminal, written files on out.
class ConsoleEvents : public output::ConversionEvents {
 public:
  ConsoleEvents(Console& console, const ConvertOptions& options, const std::atomic<bool>& interrupted,
                output::Conversion& conversion)
      : console_(console),
        policy_(options.overwrite),
        interrupted_(interrupted),
        conversion_(conversion),
        bar_(console.err, console.progress) {}

  void StageStarted(Stage stage, std::int64_t total) override {
    Poll();
    switch (stage) {
      case Stage::Extracting: bar_.Begin("Reading   ", "frames", total); break;
      case Stage::Decoding: bar_.Begin("Converting", "frames", total); break;
      case Stage::Palette: bar_.Begin("Palette   ", "frames", total); break;
      case Stage::Optimising: bar_.Clear(); break;  // no progress to show inside
      case Stage::Writing: bar_.Begin("Writing   ", "%", total); break;
    }
  }
  void Progress(Stage stage, std::int64_t done, std::int64_t total) override {
    Poll();
    bar_.Update(done);
  }
  void LetEventsRun() override { Poll(); }

  OverwriteAnswer AskOverwrite(const std::string& path) override {
    switch (policy_) {
      case OverwritePolicy::Always: return OverwriteAnswer::YesToAll;
      case OverwritePolicy::Never:
        refused_.push_back(path);
        return OverwriteAnswer::No;
      case OverwritePolicy::Ask: break;
    }
    if (!console_.interactive) {
      refused_.push_back(path);
      return OverwriteAnswer::No;
    }
    bar_.Clear();
    for (;;) {
      console_.err << path << " already exists. Overwrite? [y]es, [a]ll, [n]o, [c]ancel: " << std::flush;
      std::string answer;
      // End of input (or Ctrl-C while waiting) cancels.
      const char c = std::getline(console_.in, answer) ? FirstLetter(answer) : 'c';
      switch (c) {
        case 'y': return OverwriteAnswer::Yes;
        case 'a': return OverwriteAnswer::YesToAll;
        case 'n': refused_.push_back(path); return OverwriteAnswer::No;
        case 'c': refused_.push_back(path); return OverwriteAnswer::Cancel;
        default: break;
      }
    }
  }

  void FileWritten(const std::string& path) override {
    bar_.Clear();
    if (printPaths_) console_.out << path << "\n" << std::flush;
  }
  // With --report json the paths go into the report instead.
  void PrintPaths(bool on) { printPaths_ = on; }
  // Notices are reported from the result; the finish never opens a folder here.

  void ClearBar() { bar_.Clear(); }
  const std::vector<std::string>& Refused() const { return refused_; }

 private:
  void Poll() {
    if (interrupted_.load()) conversion_.RequestStop();
  }

  Console& console_;
  OverwritePolicy policy_;
  const std::atomic<bool>& interrupted_;
  output::Conversion& conversion_;
  ProgressBar bar_;
  std::vector<std::string> refused_;
  bool printPaths_ = true;
};

// The lines a run says on standard error, kept for its --report json object.
class Said {
 public:
  explicit Said(std::ostream& err) : err_(err) {}
  // One line on standard error, after the program's name when named; the report keeps it
  // without the name.
  void Line(const std::string& text, bool named = true) {
    err_ << (named ? "mottlecast-cli: " : "") << text << "\n";
    if (!text_.empty()) text_ += '\n';
    text_ += text;
  }
  const std::string& Text() const { return text_; }

 private:
  std::ostream& err_;
  std::string text_;
};

// The --report json object of a conversion, however it ended: the exit status, the format, the
// files written, what was said on standard error and, when the generation ran, what it made.
void PrintReport(std::ostream& out, const ConvertOptions& options, const output::GenerationResult* result,
                 const output::FitReport* fit, const std::string& message, int exitCode, const std::string& edits) {
  out << "{\"exitCode\":" << exitCode << ",\"format\":" << JsonText(std::string(output::FormatRow(options.format).cliName))
      << "," << JsonPathList("files", result ? result->Written : std::vector<std::string>{});
  if (!edits.empty()) out << ",\"edits\":{" << edits << "}";
  // The frames' delays as the file stores them: a GIF's in hundredths of a second ("delays"),
  // every animation's in milliseconds ("delaysMs").
  const auto list = [&out](const char* name, const std::vector<int>& values, int factor) {
    out << ",\"" << name << "\":[";
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i] * factor;
    out << "]";
  };
  if (result && result->GifBytes >= 0) {
    out << ",\"bytes\":" << result->GifBytes << ",\"frames\":" << result->GifFrames;
    list("delays", result->GifDelays, 1);
    list("delaysMs", result->GifDelays, 10);
  }
  if (result && result->AnimationBytes >= 0) {
    out << ",\"bytes\":" << result->AnimationBytes << ",\"frames\":" << result->AnimationFrames;
    list("delaysMs", result->AnimationDelaysMs, 1);
  }
  if (result && fit && fit->used) {
    const output::FitCandidate& c = fit->choice;
    out << ",\"maxBytes\":" << fit->maxBytes << ",\"fits\":" << (fit->fits ? "true" : "false")
        << ",\"chosen\":" << JsonText(fit->text) << ",\"fit\":{\"preset\":" << JsonText(fit->preset)
        << ",\"format\":" << JsonText(std::string(output::AnimatedFormatKey(c.format))) << ",\"width\":" << c.width
        << ",\"height\":" << c.height << ",\"imagesPerSecond\":" << JsonNumber(c.imagesPerSecond)
        << ",\"level\":" << c.level << ",\"quality\":" << JsonText(fit->quality)
        << ",\"predictedBytes\":" << fit->predicted.bytes << ",\"predictedSsim\":" << JsonNumber(fit->predicted.ssim)
        << ",\"trials\":" << fit->trials << ",\"fullEncodes\":" << fit->fullEncodes << "}";
  } else if (result && options.maxBytes > 0) {
    out << ",\"maxBytes\":" << options.maxBytes
        << ",\"fits\":" << (result->Outcome == output::GenerationOutcome::DoesNotFit ? "false" : "true");
    if (!result->FitChoice.empty()) out << ",\"chosen\":" << JsonText(result->FitChoice);
  }
  if (result && result->Measured) {
    out << ",\"psnr\":" << JsonNumber(result->Psnr) << ",\"ssim\":" << JsonNumber(result->Ssim);
  }
  if (!message.empty()) out << ",\"message\":" << JsonText(message);
  out << "}\n" << std::flush;
}

// The edits the plan holds, as the members of the report's "edits" object; empty for none.
std::string EditsReport(const ConvertOptions& o, const output::ConversionPlan& plan, int stillFramesRemoved) {
  std::vector<std::string> members;
  if (const std::optional<output::CropRect> crop = plan.Crop()) {
    members.push_back("\"crop\":{\"width\":" + std::to_string(crop->Width) + ",\"height\":" +
                      std::to_string(crop->Height) + ",\"x\":" + std::to_string(crop->X) + ",\"y\":" +
                      std::to_string(crop->Y) + ",\"auto\":" + (o.autoCrop ? "true" : "false") + "}");
  }
  if (plan.Generation().Speed != 1) members.push_back("\"speed\":" + JsonNumber(plan.Generation().Speed));
  if (plan.Generation().Reverse) members.push_back("\"reverse\":true");
  if (plan.Generation().PingPong) members.push_back("\"pingpong\":true");
  if (const std::optional<double> threshold = plan.StillThreshold()) {
    members.push_back("\"dedupe\":{\"threshold\":" + JsonNumber(*threshold) +
                      ",\"removed\":" + std::to_string(stillFramesRemoved) + "}");
  }
  if (!plan.Captions().empty()) {
    std::string list;
    for (const overlay::Caption& caption : plan.Captions()) {
      list += (list.empty() ? "" : ",") + std::string("{\"text\":") + JsonText(caption.Text) +
              ",\"position\":" + (caption.Placement == overlay::CaptionPlacement::Top ? "\"top\"" : "\"bottom\"") +
              ",\"size\":" + std::to_string(caption.Size) + ",\"fromMicroseconds\":" + std::to_string(caption.From) +
              ",\"toMicroseconds\":" + std::to_string(caption.To) + "}";
    }
    members.push_back("\"captions\":[" + list + "]");
  }
  const output::SubtitleSource& subtitles = plan.Subtitles();
  if (subtitles.From == output::SubtitleSource::Kind::Stream)
    members.push_back("\"subtitles\":{\"stream\":" + std::to_string(subtitles.Stream) + "}");
  if (subtitles.From == output::SubtitleSource::Kind::File)
    members.push_back("\"subtitles\":{" + JsonPathField("file", subtitles.File) + "}");
  std::string joined;
  for (const std::string& member : members) joined += (joined.empty() ? "" : ",") + member;
  return joined;
}

// Throws the option's UsageError when the plan refused a value.
void Require(PlanError error, const std::string& message) {
  if (error != PlanError::None) throw UsageError(message);
}

// The exit status of a generation that ran, with the lines that explain it on standard error.
int GenerationExitCode(const ConvertOptions& options, Said& said, const output::GenerationResult& result,
                       const std::vector<std::string>& refused) {
  switch (result.Outcome) {
    case output::GenerationOutcome::Cancelled:
      said.Line("Stopped: no file is left half-written.", false);
      return kExitStopped;
    case output::GenerationOutcome::NoFolder:
    case output::GenerationOutcome::FolderUnusable:
      said.Line(result.Message + " (" + options.outputDir + ")");
      return kExitOutput;
    case output::GenerationOutcome::Finished:
      break;
    default:  // refused (a picture too large to make) or an unexpected failure; Message says which
      said.Line(result.Message);
      return kExitOutput;
  }
  for (const std::string& failure : result.Failures) said.Line(failure);
  // Refused when asked, or taken while the run made the file (another run writing there).
  for (const std::vector<std::string>* kept : {&refused, &result.KeptExisting}) {
    for (const std::string& path : *kept) said.Line(path + " already exists; not overwritten (use --overwrite)");
  }
  if (result.RefusedOwnInput) {
    said.Line("the output would replace the video " + options.video + " itself; choose another folder with -o");
  }
  if (result.Failed > 0) return kExitOutput;
  if (result.Declined > 0) return kExitStopped;
  if (result.Written.empty()) {
    said.Line("no frame of the stretch could be decoded");
    return kExitInput;
  }
  // What was made is whole, but less than the stretch asked for: say so.
  if (result.VideoEndedEarly) {
    said.Line(output::EndedEarlyText(result.VideoEndedAt, result.PicturesMade, result.PlannedPictures));
  }
  return kExitDone;
}

// The conversion behind RunConvert: its exit status; what it said is in said, and the
// generation's result in result once it ran (generated is then true).
int Convert(const ConvertOptions& options, Console& console, const std::atomic<bool>& interrupted, Said& said,
            output::GenerationResult& result, output::FitReport& fit, bool& generated, std::string& edits) {
  try {
    RequireKnownFormat(options.inputFormat);
  } catch (const UsageError& e) {
    said.Line(e.what());
    return kExitUsage;
  }
  output::Conversion conversion;
  conversion.SetInputFormat(options.inputFormat);
  // Ctrl-C also ends a read that waits for data (a pipe whose writer stalls).
  conversion.SetStopCheck([&interrupted] { return interrupted.load(); });
  std::string message;
  bool named = false;
  if (const int code = OpenClip(conversion, options.video, message, named); code != kExitDone) {
    said.Line(message, named);
    return code;
  }
  if (!conversion.HasVideo()) {
    said.Line(output::NoVideoStreamText(), false);
    return kExitInput;
  }
  try {
    std::vector<output::DestinationPreset> presets = output::BuiltInPresets();
    if (!options.preset.empty()) {
      output::PresetFile file = output::LoadDestinationPresets(UserPresetFile());
      for (const output::PresetError& error : file.errors) said.Line("--preset: " + error.Text());
      presets = std::move(file.presets);
    }
    ApplyOptions(options, conversion.Plan(), [&conversion] { return conversion.DetectCrop(); }, presets);
  } catch (const UsageError& e) {
    said.Line(e.what());
    return kExitUsage;
  }
  if (!options.outputDir.empty()) {
    // The whole path is made, so scripts can name a fresh nested folder.
    std::error_code error;
    fs::create_directories(options.outputDir, error);
    if (error || !fs::is_directory(options.outputDir, error)) {
      said.Line("cannot create the output folder " + options.outputDir + (error ? ": " + error.message() : std::string()));
      return kExitOutput;
    }
  }
  // Known before anything is decoded, and said once.
  if (const std::string problem = conversion.Plan().OutputNameProblem(); !problem.empty()) {
    said.Line(problem);
    return kExitOutput;
  }

  ConsoleEvents events(console, options, interrupted, conversion);
  events.PrintPaths(!options.reportJson);
  const output::ConversionResult run = conversion.Run(events);
  events.ClearBar();
  edits = EditsReport(options, conversion.Plan(), run.StillFrames.Removed);
  switch (run.Outcome) {
    case output::RunOutcome::Generated: break;
    case output::RunOutcome::NoVideo:
      said.Line(output::NoVideoStreamText(), false);
      return kExitInput;
    case output::RunOutcome::Stopped:
      said.Line("Stopped: nothing was written.", false);
      return kExitStopped;
    case output::RunOutcome::NothingDecoded:
      said.Line("no frame of the video could be decoded" +
                (run.Extraction.Error.empty() ? std::string() : ": " + run.Extraction.Error));
      return kExitInput;
    case output::RunOutcome::OutOfMemory:
      said.Line("out of memory while reading the video; nothing was written");
      return kExitOutput;
    case output::RunOutcome::NothingInStretch: {
      std::ostringstream line;
      line << "no picture falls between --start and --end at " << options.imagesPerSecond
           << " images per second; widen the stretch or raise --ips";
      said.Line(line.str());
      return kExitUsage;
    }
  }
  result = run.Generation;
  fit = run.Fit;
  generated = true;
  const std::string fitOption = options.preset.empty() ? "--max-size" : "--preset";
  if (result.Outcome == output::GenerationOutcome::DoesNotFit) {
    said.Line(fitOption + ": " + result.Message);
    return kExitTooLarge;
  }
  if (!result.FitChoice.empty()) said.Line(fitOption + ": chose " + result.FitChoice);
  if (result.Measured && !options.reportJson) {
    said.Line("PSNR " + JsonNumber(result.Psnr) + " dB, SSIM " + JsonNumber(result.Ssim) + " against the unreduced frames");
  }
  return GenerationExitCode(options, said, result, events.Refused());
}

}  // namespace

std::string UserPresetFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config == '/') return std::string(config) + "/mottlecast/" + std::string(output::kUserPresetFileName);
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return std::string(home) + "/.config/mottlecast/" + std::string(output::kUserPresetFileName);
  return {};
}

// "W:H:X:Y", as --crop takes it.
std::string CropText(const output::CropRect& crop) {
  return std::to_string(crop.Width) + ":" + std::to_string(crop.Height) + ":" + std::to_string(crop.X) + ":" +
         std::to_string(crop.Y);
}

void ApplyOptions(const ConvertOptions& o, output::ConversionPlan& plan, const CropDetector& detectCrop,
                  const std::vector<output::DestinationPreset>& presets) {
  const Microseconds duration = plan.Facts().duration;
  const Microseconds start = o.start.value_or(0);
  const Microseconds end = o.end.value_or(duration);
  switch (plan.SetRange(start, end)) {
    case PlanError::None: break;
    case PlanError::StartNotInClip:
      throw UsageError("--start " + FormatLongTime(start) + " is not before the end of the clip (" +
                       FormatLongTime(duration) + ")");
    case PlanError::EndPastClip:
      throw UsageError("--end " + FormatLongTime(end) + " is past the end of the clip (" + FormatLongTime(duration) + ")");
    default: throw UsageError("--start must be before --end");
  }
  Require(plan.SetImagesPerSecond(o.imagesPerSecond), "--ips: out of range (0.1 to 10000)");
  // The crop comes before the size, which applies to the cropped picture.
  std::optional<output::CropRect> crop = o.crop;
  if (o.autoCrop) {
    if (detectCrop) crop = detectCrop();
    if (!crop) throw UsageError("--crop auto: no picture of the stretch could be read, or every one is black");
  }
  if (crop) {
    switch (plan.SetCrop(*crop)) {
      case PlanError::None: break;
      case PlanError::CropTooSmall: throw UsageError("--crop: the width and height must be at least 1");
      default:
        throw UsageError("--crop " + CropText(*crop) + " does not lie inside the clip's " +
                         std::to_string(plan.Facts().width) + " x " + std::to_string(plan.Facts().height) + " picture");
    }
  }
  const int sourceWidth = crop ? crop->Width : plan.Facts().width;
  const int sourceHeight = crop ? crop->Height : plan.Facts().height;
  switch (plan.SetSize(o.width, o.height)) {
    case PlanError::None: break;
    case PlanError::SizeCollapses:
    case PlanError::SizePastLimit: {
      const int clipWidth = sourceWidth;
      const int clipHeight = sourceHeight;
      const output::OutputSize size = output::ConstrainedSize(clipWidth, clipHeight, o.width, o.height);
      const output::SideRange range = output::ProportionalSideRange(clipWidth, clipHeight, o.width.has_value());
      const std::string option = o.width ? "--width " + std::to_string(*o.width) : "--height " + std::to_string(o.height.value_or(0));
      const std::string allowed = range.smallest <= range.largest
                                      ? "it can be " + std::to_string(range.smallest) + " to " +
                                            std::to_string(range.largest) + " for this clip"
                                      : "no value keeps it for this clip";
      throw UsageError(option + " would make the picture " + std::to_string(size.width) + " x " +
                       std::to_string(size.height) + " pixels to keep the clip's proportion; " + allowed +
                       " (or give both --width and --height)");
    }
    default: throw UsageError("--width and --height must be 1 to 10000");
  }
  Require(plan.SetFilter(o.filter), "--filter: unknown value");
  Require(plan.SetEffect(o.effect), "--effect: unknown value '" + o.effect + "'");
  if (o.tvWall) {
    Require(plan.SetTvWall(o.rows, o.columns, o.spacing), "--tv-wall and --space must be 1 to 10000 (spacing 0 to 10000)");
  } else {
    plan.SetGeneralLayout();
  }
  Require(plan.SetFormat(o.format), "--format: unknown value");
  Require(plan.SetGifQuality(o.gifQuality, o.dither), "--gif-quality: unknown value");
  Require(plan.SetDelaySeconds(o.delaySeconds), "--delay: " + o.delayText + " is out of range (0 to 655.35 seconds)");
  plan.SetRealTime(o.realTime);
  Require(plan.SetCycle(o.cycle), "--cycle: unknown value");

  output::StillImageOptions still;
  still.JpegQuality = o.jpegQuality;
  still.Bmp = o.bmpColors;
  still.Tga = o.tgaColors;
  still.TgaCompression = o.tgaCompression;
  still.Tif = o.tifColors;
  still.TifCompressionKind = o.tifCompression;
  still.Ico = o.icoColors;
  still.IcoSize = o.icoSize;
  still.IcoTransparent = o.icoTransparent.has_value();
  if (o.icoTransparent) still.IcoTransparentColor = *o.icoTransparent;
  Require(plan.SetStillOptions(still), "a still-picture option is out of range");
  Require(plan.SetAnimatedOptions(o.animated), "--quality or --effort is out of range");
  plan.SetDestination(!o.outputDir.empty(), o.outputDir);
  // A GIF fits by the size search; WebP and AVIF by their quality alone, APNG and lossless
  // WebP are written when their one size fits.
  if (o.format != output::OutputFormat::AnimatedGif) {
    plan.SetMaxBytes(o.maxBytes);
  } else if (!o.preset.empty() || o.maxBytes > 0) {
    const bool sizeGiven = o.width.has_value() || o.height.has_value();
    if (o.preset.empty() && o.rateGiven && sizeGiven) {
      // Only the quality is left to choose: the ladder is searched on the whole stretch.
      plan.SetMaxBytes(o.maxBytes);
    } else {
      output::FitTarget target;
      if (!o.preset.empty()) {
        const output::DestinationPreset* preset = output::FindPreset(presets, o.preset);
        if (preset == nullptr) {
          std::string keys;
          for (const output::DestinationPreset& p : presets)
            if (!p.key.empty()) keys += (keys.empty() ? "" : ", ") + p.key;
          throw UsageError("--preset: unknown destination '" + o.preset + "' (choose " + keys + ")");
        }
        target.preset = *preset;
        if (o.maxBytes > 0) target.preset.maxBytes = std::min(target.preset.maxBytes, o.maxBytes);
      } else {
        target.preset = output::CustomSizePreset(o.maxBytes, {output::AnimatedFormat::Gif});
      }
      target.keepRate = o.rateGiven;
      target.keepSize = sizeGiven;
      plan.SetFit(target);
    }
  }
  plan.SetMeasure(o.measure);
  plan.SetThreads(o.threads);

  Require(plan.SetSpeed(o.speed), "--speed: out of range (0.25 to 4)");
  plan.SetReverse(o.reverse);
  plan.SetPingPong(o.pingPong);
  Require(plan.SetStillThreshold(o.dedupe), "--dedupe: out of range (0 to 100)");
  std::vector<overlay::Caption> captions;
  if (!o.captions.empty()) {
    // The lines go into one caption, so they stack as lines of one text.
    overlay::Caption caption;
    caption.Text.clear();
    for (const std::string& line : o.captions) caption.Text += (caption.Text.empty() ? "" : "\n") + line;
    caption.Size = o.captionSize;
    caption.Placement = o.captionTop ? overlay::CaptionPlacement::Top : overlay::CaptionPlacement::Bottom;
    caption.From = o.captionFrom.value_or(0);
    // Past the last picture the clip can have, whatever its container says.
    caption.To = o.captionTo.value_or(std::max(duration, end) + platform::kMicrosecondsPerSecond);
    if (caption.From >= caption.To) throw UsageError("--caption-from must be before --caption-to");
    captions.push_back(caption);
  }
  switch (plan.SetCaptions(captions)) {
    case PlanError::None: break;
    case PlanError::TextUnavailable: throw UsageError("--caption: " + output::PlanErrorText(PlanError::TextUnavailable));
    default: throw UsageError("--caption: the text is not UTF-8 or cannot be drawn");
  }
  switch (plan.SetSubtitles(o.subtitles)) {
    case PlanError::None: break;
    case PlanError::SubtitlesUnreadable: throw UsageError("--subtitles: " + plan.SubtitleMessage());
    default: throw UsageError("--subtitles: " + output::PlanErrorText(PlanError::TextUnavailable));
  }
}

int RunProbe(const std::string& path, Console& console, bool json, const std::atomic<bool>* interrupted,
             const std::string& inputFormat) {
  try {
    RequireKnownFormat(inputFormat);
  } catch (const UsageError& e) {
    console.err << "mottlecast-cli: " << e.what() << "\n";
    return kExitUsage;
  }
  output::Conversion conversion;
  conversion.SetInputFormat(inputFormat);
  if (interrupted) conversion.SetStopCheck([interrupted] { return interrupted->load(); });
  std::string message;
  bool named = false;
  if (const int code = OpenClip(conversion, path, message, named); code != kExitDone) {
    console.err << (named ? "mottlecast-cli: " : "") << message << "\n";
    return code;
  }
  // Facts of a file without pictures would be made up.
  if (!conversion.HasVideo()) {
    console.err << output::NoVideoStreamLine(path) << "\n";
    return kExitInput;
  }
  if (json) {
    const output::ClipFacts& f = conversion.Facts();
    console.out << "{" << JsonPathField("file", path) << ",\"durationMicroseconds\":" << f.duration
                << ",\"duration\":" << JsonText(FormatLongTime(f.duration)) << ",\"width\":" << f.width
                << ",\"height\":" << f.height
                << ",\"aspect\":" << static_cast<double>(f.width) / static_cast<double>(f.height)
                << ",\"storedWidth\":" << f.storedWidth << ",\"storedHeight\":" << f.storedHeight
                << ",\"rotation\":" << f.rotation << ",\"mirrored\":" << (f.mirrored ? "true" : "false")
                << ",\"interlaced\":" << (f.interlaced ? "true" : "false")
                << ",\"dynamicRange\":" << JsonText(output::DynamicRangeText(f.dynamicRange))
                << ",\"frameRate\":" << f.exactFrameRate << ",\"frameCount\":" << f.frameCount
                << ",\"frameStepMicroseconds\":" << f.frameStep << ",\"hasVideo\":" << (conversion.HasVideo() ? "true" : "false")
                << "}\n";
    return kExitDone;
  }
  for (const std::string& line : output::ProbeLines(conversion.Facts())) console.out << line << "\n";
  return kExitDone;
}

int RunConvert(const ConvertOptions& options, Console& console, const std::atomic<bool>& interrupted) {
  Said said(console.err);
  output::GenerationResult result;
  output::FitReport fit;
  bool generated = false;
  std::string edits;
  const int code = Convert(options, console, interrupted, said, result, fit, generated, edits);
  if (options.reportJson)
    PrintReport(console.out, options, generated ? &result : nullptr, generated ? &fit : nullptr, said.Text(), code,
                edits);
  return code;
}

std::string FailureReport(int exitCode, const std::string& message) {
  return "{\"exitCode\":" + std::to_string(exitCode) + ",\"files\":[],\"message\":" + JsonText(message) + "}\n";
}

}  // namespace cli
