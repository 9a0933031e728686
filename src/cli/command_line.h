// The command line of mottlecast-cli: what the user asked for, checked before any file is opened.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/choices.h"
#include "output/conversion_plan.h"
#include "output/crop.h"
#include "platform/picture.h"
#include "platform/timing.h"

namespace cli {

// The program's exit statuses; scripts rely on them.
enum ExitCode : int {
  kExitDone = 0,
  kExitUsage = 1,    // bad command line or option value
  kExitInput = 2,    // the video cannot be opened or has no picture
  kExitOutput = 3,   // the output folder or a file cannot be written
  kExitStopped = 4,  // Ctrl-C, or an overwrite that was refused
  kExitTooLarge = 5, // --max-size: even the lowest quality does not fit; nothing was written
};

// A bad command line: what() is one line that names the offending option.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class OverwritePolicy {
  Ask,     // ask on a terminal; refuse when standard input is not one
  Always,  // --overwrite
  Never,   // --no-overwrite
};

// Everything `convert` takes. Values that need the clip (times, size) are kept as given and
// resolved once the clip is open. Named values are the engine's own (output/choices.h), so the
// same names mean the same choices in the windows and here.
struct ConvertOptions {
  std::string video;
  std::string inputFormat;    // --input-format: FFmpeg's format to read the video as; empty: found from the file
  std::optional<platform::Microseconds> start;  // default: start of the clip
  std::optional<platform::Microseconds> end;    // default: end of the clip
  double imagesPerSecond = 1.0;
  std::optional<int> width;   // default: the clip's width (or proportional to --height)
  std::optional<int> height;  // default: the clip's height (or proportional to --width)
  output::ResizeFilter filter = output::ResizeFilter::Sharpen;
  std::string effect = "None";  // one of output::kEffectChoices, spelled as the windows spell it
  output::OutputFormat format = output::OutputFormat::AnimatedGif;
  output::GifQuality gifQuality = output::GifQuality::BestQuality;
  std::uint64_t maxBytes = 0; // --max-size: the largest animated file wanted (a GIF in High Fidelity), 0 for no limit
  std::string preset;         // --preset: the key of the destination preset to fit (High Fidelity); empty for none
  bool rateGiven = false;     // --ips or --fps was given: the size search keeps that rate
  bool reportJson = false;    // --report json: one JSON object on standard output instead of the file names
  bool measure = false;       // --measure: PSNR and SSIM of the GIF against the unreduced frames
  bool dither = true;
  // --fps: images per second and real-time delays (each frame 1/N s, the rounding to 1/100 s
  // carried so the animation lasts as long as the stretch); --ips and --delay are then not given.
  bool realTime = false;
  double delaySeconds = 0.1;
  std::string delayText = "0.1";  // as typed, for the delay field
  output::CycleItem cycle = output::CycleItem::AlwaysCycling;
  bool tvWall = false;
  int rows = 5;
  int columns = 5;
  int spacing = 8;
  int jpegQuality = 80;       // 1..100
  output::AnimatedImageOptions animated;  // --quality, --lossless, --mixed, --effort, --sharp-color, --full-color, --apng-colors
  output::BmpColors bmpColors = output::BmpColors::TrueColor24;
  output::LayeredColors tgaColors = output::LayeredColors::TrueColor24;
  bool tgaCompression = false;
  output::LayeredColors tifColors = output::LayeredColors::TrueColor24;
  output::TifCompression tifCompression = output::TifCompression::Uncompressed;
  int icoSize = 32;           // the icon's side in pixels: 16, 32 or 64
  output::IcoColors icoColors = output::IcoColors::Colors256;
  std::optional<platform::Rgb> icoTransparent;  // set: "TranspColor " checked with this colour
  std::string outputDir;      // empty: the video's own folder
  OverwritePolicy overwrite = OverwritePolicy::Ask;
  bool quiet = false;
  int threads = 0;            // threads that make the pictures; 0: one per core

  // Light editing.
  std::optional<output::CropRect> crop;  // --crop W:H:X:Y, in the clip's pixels
  bool autoCrop = false;                 // --crop auto: the black bars found over the stretch
  double speed = 1;                      // --speed: output::kMinSpeed..kMaxSpeed
  bool reverse = false;
  bool pingPong = false;
  std::optional<double> dedupe;          // --dedupe: the still-frame threshold, 0..100
  std::vector<std::string> captions;     // --caption, each a line of its own
  bool captionTop = false;               // --caption-position top
  int captionSize = 32;                  // --caption-size: pixels of the output picture
  std::optional<platform::Microseconds> captionFrom;  // default: the clip's start
  std::optional<platform::Microseconds> captionTo;    // default: past the clip's end
  output::SubtitleSource subtitles;      // --subtitles: a stream of the clip or a file
};

// What one run of the program is to do.
struct CommandLine {
  enum class Kind { Help, Probe, Convert };
  Kind kind = Kind::Help;
  std::string helpText;  // Kind::Help: the text to print
  std::string video;     // Kind::Probe
  bool json = false;     // Kind::Probe: --json
  std::string inputFormat;  // Kind::Probe: --input-format
  ConvertOptions convert;  // Kind::Convert
};

// Parses the arguments after the program name. Throws UsageError with a one-line message.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// "2.5", "75", "hh:mm:ss" or "hh:mm:ss.mmm" (up to six decimals) as microseconds; nullopt
// for anything else, negative times included.
std::optional<platform::Microseconds> ParseTime(const std::string& text);

// "#RRGGBB", "RRGGBB", "R,G,B" (0..255 each) or one of the names black, white, red, green,
// blue, yellow, cyan, magenta, gray; nullopt otherwise.
std::optional<platform::Rgb> ParseColor(const std::string& text);

// "W:H:X:Y" (whole numbers, each 0 to 1000000) as a crop rectangle; nullopt for anything else.
std::optional<output::CropRect> ParseCrop(const std::string& text);

// "8M", "500K", "1.5M", "2G" or a plain number of bytes (K, M and G are powers of 1024;
// a trailing B or iB is allowed: "500KB", "8MiB"); nullopt for anything else, 0 included.
std::optional<std::uint64_t> ParseByteSize(const std::string& text);

// One option or argument of the command line, as the help lists it.
struct OptionInfo {
  std::vector<std::string> names;    // "-o", "--output"; a positional argument's name ("VIDEO")
  std::string value;                 // the value's placeholder ("T", "DIR"); empty for a flag
  std::string description;
  std::vector<std::string> choices;  // the named values it takes, when it takes named values
  bool positional = false;
  bool flag = false;
};

struct CommandInfo {
  std::string name;  // "probe", "convert"
  std::string description;
  std::vector<OptionInfo> options;  // its help option first, then in the help's order
};

// The whole command line, read from the very parser ParseCommandLine uses, so the manual
// pages and shell completion made from it cannot drift from what the program accepts.
struct OptionTable {
  std::string program;  // "mottlecast-cli"
  std::string version;
  std::string description;
  std::vector<OptionInfo> options;  // options before the command (help, version)
  std::vector<CommandInfo> commands;
};
OptionTable DescribeCommandLine();

}  // namespace cli
