#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include <CLI/CLI.hpp>

#include "output/conversion_plan.h"

namespace cli {
namespace {

using platform::Microseconds;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A whole number in [low, high] or a UsageError naming the option.
int ParseInt(const std::string& option, const std::string& text, int low, int high) {
  long long value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (!text.empty() && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || first == last) {
    throw UsageError(option + ": '" + text + "' is not a whole number");
  }
  if (value < low || value > high) {
    throw UsageError(option + ": " + text + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
  }
  return static_cast<int>(value);
}

// A plain decimal number (digits with an optional fraction) in [low, high].
double ParseDecimal(const std::string& option, const std::string& text, double low, double high, const std::string& range) {
  std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  const bool wellFormed = (AllDigits(whole) || (whole.empty() && !fraction.empty())) &&
                          (dot == std::string::npos || AllDigits(fraction)) && whole.size() <= 9;
  if (!wellFormed) throw UsageError(option + ": '" + text + "' is not a number");
  const double value = std::stod("0" + text);
  if (!(value >= low && value <= high)) throw UsageError(option + ": " + text + " is out of range (" + range + ")");
  return value;
}

// The index of text among names (compared without regard to case), or a UsageError listing them.
int ParseChoice(const std::string& option, const std::string& text, const std::vector<std::string>& names) {
  const std::string wanted = Lower(text);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (Lower(names[i]) == wanted) return static_cast<int>(i);
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  throw UsageError(option + ": unknown value '" + text + "' (choose " + list + ")");
}

// Seconds with up to six decimals, as exact microseconds; nullopt when malformed.
std::optional<Microseconds> ParseSeconds(const std::string& text, bool wholeUnderSixty) {
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  if (!AllDigits(whole) || whole.size() > 9) return std::nullopt;
  if (dot != std::string::npos && (!AllDigits(fraction) || fraction.size() > 6)) return std::nullopt;
  const Microseconds seconds = std::stoll(whole);
  if (wholeUnderSixty && (whole.size() != 2 || seconds >= 60)) return std::nullopt;
  fraction.resize(6, '0');
  return seconds * platform::kMicrosecondsPerSecond + std::stoll(fraction);
}

struct RawConvert {
  std::string video, start, end, ips, width, height, filter, effect, format, gifQuality, delay, cycle, tvWall,
      space, jpegQuality, bmp, tga, tif, tifCompression, icoSize, icoColors, icoTransparent, output, maxSize, report,
      threads;
  std::string inputFormat, probeInputFormat;  // --input-format of convert and of probe
  bool measure = false;
  bool probeJson = false;  // probe --json (kept here so the one definition of the commands fills it)
  bool noDither = false, tgaRle = false, overwrite = false, noOverwrite = false, quiet = false;
};

const std::vector<std::string> kFilters = {"smooth", "sharpen", "sawtooth"};
const std::vector<std::string> kFormats = {"animated-gif", "still-gif", "jpg", "bmp", "tga", "tif", "pcx", "png", "ico"};
const std::vector<std::string> kGifQualities = {"best", "win256", "web216", "gray", "win20", "gray4", "mono", "hifi"};
constexpr int kHifiQuality = 7;
const std::vector<std::string> kReports = {"json"};
const std::vector<std::string> kCycles = {"always", "5", "2", "1"};
const std::vector<std::string> kBmpColors = {"bw", "bw-dither", "16", "256", "24"};
const std::vector<std::string> kThreeDepths = {"mono", "256", "24"};
const std::vector<std::string> kTifCompressions = {"none", "lzw", "jpeg", "zip"};
const std::vector<std::string> kIcoSizes = {"16", "32", "64"};
const std::vector<std::string> kIcoColors = {"16", "256", "16m"};

using output::kFieldMax;  // the largest value the windows' number fields take

// Options that only mean something for one kind of output are refused elsewhere, so a
// mistyped --format does not silently drop what the user asked for.
void RequireFormat(const std::string& option, bool given, bool applies, const std::string& formats) {
  if (given && !applies) throw UsageError(option + " applies only to " + formats);
}

ConvertOptions Resolve(const RawConvert& raw) {
  ConvertOptions o;
  o.video = raw.video;
  o.inputFormat = raw.inputFormat;
  if (!raw.start.empty()) {
    o.start = ParseTime(raw.start);
    if (!o.start) throw UsageError("--start: '" + raw.start + "' is not a time (use seconds like 2.5, hh:mm:ss or hh:mm:ss.mmm)");
  }
  if (!raw.end.empty()) {
    o.end = ParseTime(raw.end);
    if (!o.end) throw UsageError("--end: '" + raw.end + "' is not a time (use seconds like 2.5, hh:mm:ss or hh:mm:ss.mmm)");
  }
  if (o.start && o.end && *o.start >= *o.end) throw UsageError("--start must be before --end");
  if (!raw.ips.empty()) o.imagesPerSecond = ParseDecimal("--ips", raw.ips, output::kMinImagesPerSecond, kFieldMax, "0.1 to 10000");
  if (!raw.width.empty()) o.width = ParseInt("--width", raw.width, 1, kFieldMax);
  if (!raw.height.empty()) o.height = ParseInt("--height", raw.height, 1, kFieldMax);
  if (!raw.filter.empty()) o.filter = ParseChoice("--filter", raw.filter, kFilters);
  if (!raw.effect.empty()) o.effect = EffectNames()[static_cast<std::size_t>(ParseChoice("--effect", raw.effect, EffectNames()))];
  if (!raw.format.empty()) o.format = ParseChoice("--format", raw.format, kFormats);

  const bool animated = o.format == 0;
  RequireFormat("--gif-quality", !raw.gifQuality.empty(), animated, "--format animated-gif");
  RequireFormat("--no-dither", raw.noDither, animated, "--format animated-gif");
  RequireFormat("--delay", !raw.delay.empty(), animated, "--format animated-gif");
  RequireFormat("--cycle", !raw.cycle.empty(), animated, "--format animated-gif");
  RequireFormat("--jpeg-quality", !raw.jpegQuality.empty(), o.format == 2, "--format jpg");
  RequireFormat("--bmp", !raw.bmp.empty(), o.format == 3, "--format bmp");
  RequireFormat("--tga", !raw.tga.empty(), o.format == 4, "--format tga");
  RequireFormat("--tga-rle", raw.tgaRle, o.format == 4, "--format tga");
  RequireFormat("--tif", !raw.tif.empty(), o.format == 5, "--format tif");
  RequireFormat("--tif-compression", !raw.tifCompression.empty(), o.format == 5, "--format tif");
  RequireFormat("--ico-size", !raw.icoSize.empty(), o.format == 8, "--format ico");
  RequireFormat("--ico-colors", !raw.icoColors.empty(), o.format == 8, "--format ico");
  RequireFormat("--ico-transparent", !raw.icoTransparent.empty(), o.format == 8, "--format ico");

  if (!raw.gifQuality.empty()) o.gifQuality = ParseChoice("--gif-quality", raw.gifQuality, kGifQualities);
  if (!raw.maxSize.empty()) {
    RequireFormat("--max-size", true, animated, "--format animated-gif");
    const std::optional<std::uint64_t> bytes = ParseByteSize(raw.maxSize);
    if (!bytes) throw UsageError("--max-size: '" + raw.maxSize + "' is not a size (use bytes or a number with K, M or G, like 500K or 8M)");
    // The size search works in High Fidelity; it is the quality --max-size picks.
    if (raw.gifQuality.empty()) o.gifQuality = kHifiQuality;
    if (o.gifQuality != kHifiQuality) throw UsageError("--max-size works with --gif-quality hifi");
    o.maxBytes = *bytes;
  }
  if (!raw.report.empty()) {
    ParseChoice("--report", raw.report, kReports);
    o.reportJson = true;
  }
  o.measure = raw.measure;
  RequireFormat("--measure", raw.measure, animated, "--format animated-gif");
  o.dither = !raw.noDither;
  // A GIF delay is stored in hundredths of a second in 16 bits.
  if (!raw.delay.empty()) {
    o.delaySeconds = ParseDecimal("--delay", raw.delay, 0.0, output::kMaxDelaySeconds, "0 to 655.35 seconds");
    o.delayText = raw.delay;
  }
  if (!raw.cycle.empty()) o.cycle = ParseChoice("--cycle", raw.cycle, kCycles);

  if (!raw.tvWall.empty()) {
    const std::string lower = Lower(raw.tvWall);
    const std::size_t x = lower.find('x');
    if (x == std::string::npos) throw UsageError("--tv-wall: '" + raw.tvWall + "' is not ROWSxCOLS (for example 5x5)");
    o.rows = ParseInt("--tv-wall rows", lower.substr(0, x), 1, kFieldMax);
    o.columns = ParseInt("--tv-wall columns", lower.substr(x + 1), 1, kFieldMax);
    o.tvWall = true;
  }
  if (!raw.space.empty()) {
    if (!o.tvWall) throw UsageError("--space applies only with --tv-wall");
    o.spacing = ParseInt("--space", raw.space, 0, kFieldMax);
  }

  if (!raw.jpegQuality.empty()) o.jpegQuality = ParseInt("--jpeg-quality", raw.jpegQuality, 1, 100);
  if (!raw.bmp.empty()) o.bmpColors = ParseChoice("--bmp", raw.bmp, kBmpColors);
  if (!raw.tga.empty()) o.tgaColors = ParseChoice("--tga", raw.tga, kThreeDepths);
  o.tgaCompression = raw.tgaRle;
  if (!raw.tif.empty()) o.tifColors = ParseChoice("--tif", raw.tif, kThreeDepths);
  if (!raw.tifCompression.empty()) o.tifCompression = ParseChoice("--tif-compression", raw.tifCompression, kTifCompressions);
  if (!raw.icoSize.empty()) o.icoSize = ParseChoice("--ico-size", raw.icoSize, kIcoSizes);
  if (!raw.icoColors.empty()) o.icoColors = ParseChoice("--ico-colors", raw.icoColors, kIcoColors);
  if (!raw.icoTransparent.empty()) {
    o.icoTransparent = ParseColor(raw.icoTransparent);
    if (!o.icoTransparent) {
      throw UsageError("--ico-transparent: '" + raw.icoTransparent + "' is not a colour (use #RRGGBB, R,G,B or a name like white)");
    }
  }

  o.outputDir = raw.output;
  if (raw.overwrite && raw.noOverwrite) throw UsageError("--overwrite and --no-overwrite exclude each other");
  o.overwrite = raw.overwrite ? OverwritePolicy::Always : raw.noOverwrite ? OverwritePolicy::Never : OverwritePolicy::Ask;
  o.quiet = raw.quiet;
  if (!raw.threads.empty()) o.threads = ParseInt("--threads", raw.threads, 0, 1024);
  return o;
}

#ifndef MOTTLECAST_VERSION
#define MOTTLECAST_VERSION "unknown"
#endif
const char* const kProgramVersion = MOTTLECAST_VERSION;

const char* const kProgramDescription =
    "Turns a stretch of a video into an animated GIF, numbered still pictures or one TV Wall picture.";

const char* const kInputFormatHelp =
    "Read the video as this FFmpeg format (tty for text art, which is otherwise refused); default: found from the file";

// The commands and options of the program, bound to the values they fill. ParseCommandLine
// and DescribeCommandLine both build the parser here.
void DefineCommands(CLI::App& app, std::string& probeVideo, RawConvert& raw, CLI::App*& probe, CLI::App*& convert) {
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Show the options of every command");
  app.set_version_flag("--version", std::string("mottlecast-cli ") + kProgramVersion, "Show the program's version");

  probe = app.add_subcommand("probe", "Print the clip's facts as the main window shows them");
  probe->add_option("VIDEO", probeVideo, "The video file")->required()->type_name("");
  probe->add_flag("--json", raw.probeJson, "Print the facts as one JSON object");
  probe->add_option("--input-format", raw.probeInputFormat, kInputFormatHelp)->type_name("NAME");

  convert = app.add_subcommand("convert", "Convert a stretch of the video");
  convert->add_option("VIDEO", raw.video, "The video file")->required()->type_name("");
  convert->add_option("--input-format", raw.inputFormat, kInputFormatHelp)->type_name("NAME");
  convert->add_option("--start", raw.start, "Start of the stretch: seconds (2.5), hh:mm:ss or hh:mm:ss.mmm; default the clip's start")->type_name("T");
  convert->add_option("--end", raw.end, "End of the stretch, same forms; default the clip's end")->type_name("T");
  convert->add_option("--ips", raw.ips, "Images per second of video, 0.1 to 10000; default 1")->type_name("N");
  convert->add_option("--width", raw.width, "Output width, 1 to 10000; alone, the height keeps the clip's proportion; default the clip's size (made smaller in proportion past 10000)")->type_name("W");
  convert->add_option("--height", raw.height, "Output height, 1 to 10000; alone, the width keeps the clip's proportion; default the clip's size (made smaller in proportion past 10000)")->type_name("H");
  convert->add_option("--filter", raw.filter, "Resize filter: smooth, sharpen (default) or sawtooth")->type_name("NAME");
  convert->add_option("--effect", raw.effect, "Effect: None (default), Black/White, GrayScale, Emboss, Invert, Blur, Sharpen, Noise, Brighten, Red, Green, Blue")->type_name("NAME");
  convert->add_option("--format", raw.format, "animated-gif (default), still-gif, jpg, bmp, tga, tif, pcx, png or ico")->type_name("NAME");
  convert->add_option("--gif-quality", raw.gifQuality, "Animated GIF colours: best (default), win256, web216, gray, win20, gray4, mono, hifi")->type_name("NAME");
  convert->add_option("--max-size", raw.maxSize, "Animated GIF: the largest file wanted (like 8M or 500K); picks hifi and the best quality that fits")->type_name("SIZE");
  convert->add_option("--report", raw.report, "json: print one JSON object (files, size, frames, delays, choices) instead of the file names")->type_name("FORMAT");
  convert->add_flag("--measure", raw.measure, "Animated GIF: measure PSNR and SSIM against the unreduced frames (shown with --report json, else on standard error)");
  convert->add_flag("--no-dither", raw.noDither, "Animated GIF: do not dither colours");
  convert->add_option("--delay", raw.delay, "Animated GIF: seconds between frames; default 0.1")->type_name("SECONDS");
  convert->add_option("--cycle", raw.cycle, "Animated GIF: repeats, always (default), 5, 2 or 1")->type_name("TIMES");
  convert->add_option("--tv-wall", raw.tvWall, "Tile the frames into one picture of ROWSxCOLS cells (for example 5x5)")->type_name("ROWSxCOLS");
  convert->add_option("--space", raw.space, "TV Wall spacing in pixels; default 8")->type_name("N");
  convert->add_option("--jpeg-quality", raw.jpegQuality, "JPEG quality 1 to 100; default 80")->type_name("N");
  convert->add_option("--bmp", raw.bmp, "BMP colours: bw, bw-dither, 16, 256 or 24 (default)")->type_name("COLORS");
  convert->add_option("--tga", raw.tga, "Targa colours: mono, 256 or 24 (default)")->type_name("COLORS");
  convert->add_flag("--tga-rle", raw.tgaRle, "Targa: run-length compression");
  convert->add_option("--tif", raw.tif, "TIFF colours: mono, 256 or 24 (default)")->type_name("COLORS");
  convert->add_option("--tif-compression", raw.tifCompression, "TIFF compression: none (default), lzw, jpeg or zip")->type_name("NAME");
  convert->add_option("--ico-size", raw.icoSize, "Icon size: 16, 32 (default) or 64")->type_name("N");
  convert->add_option("--ico-colors", raw.icoColors, "Icon colours: 16, 256 (default) or 16m")->type_name("COLORS");
  convert->add_option("--ico-transparent", raw.icoTransparent, "Icon: make this colour transparent (#RRGGBB, R,G,B or a name)")->type_name("COLOR");
  convert->add_option("-o,--output", raw.output, "Destination folder (made when missing); default the video's folder")->type_name("DIR");
  convert->add_flag("--overwrite", raw.overwrite, "Replace existing files without asking");
  convert->add_flag("--no-overwrite", raw.noOverwrite, "Never replace existing files");
  convert->add_flag("-q,--quiet", raw.quiet, "No progress bar");
  convert->add_option("--threads", raw.threads, "Threads that make the pictures, 0 to 1024; 0 (default) one per core, 1 none besides the decoder's; the files are the same")->type_name("N");
}

}  // namespace

const std::vector<std::string>& EffectNames() {
  static const std::vector<std::string> names = {"None",   "Black/White", "GrayScale", "Emboss",
                                                 "Invert", "Blur",        "Sharpen",   "Noise",
                                                 "Brighten", "Red",       "Green",     "Blue"};
  return names;
}

std::optional<Microseconds> ParseTime(const std::string& text) {
  if (text.find(':') == std::string::npos) return ParseSeconds(text, false);
  // hh:mm:ss[.fraction]; hours of any length, minutes and seconds as two digits below 60.
  const std::size_t first = text.find(':');
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string::npos || text.find(':', second + 1) != std::string::npos) return std::nullopt;
  const std::string hours = text.substr(0, first);
  const std::string minutes = text.substr(first + 1, second - first - 1);
  if (!AllDigits(hours) || hours.size() > 6 || !AllDigits(minutes) || minutes.size() != 2) return std::nullopt;
  const Microseconds m = std::stoll(minutes);
  if (m >= 60) return std::nullopt;
  const std::optional<Microseconds> seconds = ParseSeconds(text.substr(second + 1), true);
  if (!seconds) return std::nullopt;
  return (std::stoll(hours) * 3600 + m * 60) * platform::kMicrosecondsPerSecond + *seconds;
}

std::optional<std::uint64_t> ParseByteSize(const std::string& text) {
  std::string t = Lower(text);
  std::uint64_t unit = 1;
  // The unit: K, M or G (powers of 1024), each optionally followed by B or iB; or a bare B.
  for (const auto& [suffix, factor] : std::vector<std::pair<std::string, std::uint64_t>>{
           {"kib", 1ull << 10}, {"mib", 1ull << 20}, {"gib", 1ull << 30}, {"kb", 1ull << 10}, {"mb", 1ull << 20},
           {"gb", 1ull << 30}, {"k", 1ull << 10}, {"m", 1ull << 20}, {"g", 1ull << 30}, {"b", 1}}) {
    if (t.size() > suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0) {
      t.resize(t.size() - suffix.size());
      unit = factor;
      break;
    }
  }
  const std::size_t dot = t.find('.');
  const std::string whole = t.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? std::string() : t.substr(dot + 1);
  if (!AllDigits(whole) || whole.size() > 12) return std::nullopt;
  if (dot != std::string::npos && (unit == 1 || !AllDigits(fraction) || fraction.size() > 6)) return std::nullopt;
  const long double value = std::stold(whole + (fraction.empty() ? "" : "." + fraction)) * static_cast<long double>(unit);
  if (!(value >= 1) || value > 1e15L) return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

std::optional<platform::Rgb> ParseColor(const std::string& text) {
  static const std::vector<std::pair<std::string, platform::Rgb>> names = {
      {"black", {0, 0, 0}},     {"white", {255, 255, 255}}, {"red", {255, 0, 0}},
      {"green", {0, 255, 0}},   {"blue", {0, 0, 255}},      {"yellow", {255, 255, 0}},
      {"cyan", {0, 255, 255}},  {"magenta", {255, 0, 255}}, {"gray", {128, 128, 128}}};
  const std::string lower = Lower(text);
  for (const auto& [name, colour] : names) {
    if (lower == name) return colour;
  }
  if (lower.find(',') != std::string::npos) {
    std::vector<int> parts;
    std::size_t from = 0;
    while (true) {
      const std::size_t comma = lower.find(',', from);
      const std::string part = lower.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      if (!AllDigits(part) || part.size() > 3 || std::stoi(part) > 255) return std::nullopt;
      parts.push_back(std::stoi(part));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    if (parts.size() != 3) return std::nullopt;
    return platform::Rgb{static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
                         static_cast<std::uint8_t>(parts[2])};
  }
  const std::string hex = !lower.empty() && lower[0] == '#' ? lower.substr(1) : lower;
  if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
    return std::nullopt;
  }
  const unsigned long value = std::stoul(hex, nullptr, 16);
  return platform::Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                       static_cast<std::uint8_t>(value)};
}

namespace {

// The named values each option takes, for the option table (shell completion, manual).
const std::vector<std::pair<std::string, const std::vector<std::string>*>> kChoiceLists = {
    {"--filter", &kFilters},   {"--format", &kFormats}, {"--gif-quality", &kGifQualities},
    {"--cycle", &kCycles},     {"--bmp", &kBmpColors},  {"--tga", &kThreeDepths},
    {"--tif", &kThreeDepths},  {"--tif-compression", &kTifCompressions},
    {"--ico-size", &kIcoSizes}, {"--ico-colors", &kIcoColors}, {"--report", &kReports}};

}  // namespace

OptionTable DescribeCommandLine() {
  CLI::App app(kProgramDescription, "mottlecast-cli");
  std::string probeVideo;
  RawConvert raw;
  CLI::App* probe = nullptr;
  CLI::App* convert = nullptr;
  DefineCommands(app, probeVideo, raw, probe, convert);

  auto describe = [](const CLI::Option* option) {
    OptionInfo info;
    info.positional = option->get_positional();
    info.flag = option->get_expected_max() == 0;
    if (info.positional) {
      info.names.push_back(option->get_name());
    } else {
      for (const std::string& s : option->get_snames()) info.names.push_back("-" + s);
      for (const std::string& l : option->get_lnames()) info.names.push_back("--" + l);
      info.value = info.flag ? std::string() : option->get_type_name();
    }
    info.description = option->get_description();
    const std::string longName = option->get_lnames().empty() ? std::string() : "--" + option->get_lnames().front();
    if (longName == "--effect") info.choices = EffectNames();
    for (const auto& [name, list] : kChoiceLists) {
      if (name == longName) info.choices = *list;
    }
    return info;
  };

  OptionTable table;
  table.program = "mottlecast-cli";
  table.version = kProgramVersion;
  table.description = kProgramDescription;
  for (const CLI::Option* option : app.get_options()) table.options.push_back(describe(option));
  for (const CLI::App* command : {probe, convert}) {
    CommandInfo info;
    info.name = command->get_name();
    info.description = command->get_description();
    info.options.push_back(describe(command->get_help_ptr()));
    for (const CLI::Option* option : command->get_options()) {
      if (option != command->get_help_ptr()) info.options.push_back(describe(option));
    }
    table.commands.push_back(std::move(info));
  }
  return table;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CLI::App app(kProgramDescription, "mottlecast-cli");
  std::string probeVideo;
  RawConvert raw;
  CLI::App* probe = nullptr;
  CLI::App* convert = nullptr;
  DefineCommands(app, probeVideo, raw, probe, convert);

  if (!args.empty() && !args[0].empty() && args[0][0] != '-' && args[0] != "probe" && args[0] != "convert") {
    throw UsageError("unknown command '" + args[0] + "' (use probe or convert; --help lists the options)");
  }
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  const auto helpLine = [](std::string text) {
    CommandLine line;
    line.kind = CommandLine::Kind::Help;
    line.helpText = std::move(text);
    return line;
  };
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return helpLine(app.help());
  } catch (const CLI::CallForAllHelp&) {
    return helpLine(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion&) {
    return helpLine(app.version() + "\n");
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());
  }

  // An empty value ("--start ''") would otherwise read as the option not being given.
  for (const CLI::Option* option : convert->get_options()) {
    if (option->count() > 0 && option->get_type_size() != 0 && option->as<std::string>().empty()) {
      throw UsageError(option->get_name() + ": needs a value");
    }
  }

  CommandLine result;
  if (probe->parsed()) {
    result.kind = CommandLine::Kind::Probe;
    result.video = probeVideo;
    result.json = raw.probeJson;
    result.inputFormat = raw.probeInputFormat;
  } else {
    result.kind = CommandLine::Kind::Convert;
    result.convert = Resolve(raw);
  }
  return result;
}

}  // namespace cli
