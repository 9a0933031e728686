/*
 * Turns the command-line program's argument list into help text, a probe request or fully checked
 * ConvertOptions. DefineCommands binds every option of the probe and convert subcommands to
 * RawConvert through CLI11. ParseCommandLine parses with that parser and refuses empty values.
 * Resolve then converts each raw string with the small parsers here, refuses options that the
 * chosen --format does not use, and refuses combinations that exclude each other, each problem as
 * a UsageError naming the option. DescribeCommandLine builds the same parser only to list its
 * options for completion and manuals.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>

#include <CLI/CLI.hpp>

#include "output/conversion_plan.h"
#include "output/destination_presets.h"
#include "output/real_time_delays.h"
#include "output/frame_edits.h"
#include "output/still_frames.h"
#include "overlay/caption.h"

namespace cli {
namespace {

using platform::Microseconds;

// Lowers ASCII letters byte by byte; the unsigned char cast keeps tolower defined for bytes above
// 127.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// False on an empty string, so callers that check a part with it also refuse an empty part.
bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A whole number in [low, high] or a UsageError naming the option.
int ParseInt(const std::string& option, const std::string& text, int low, int high) {
  // The value is read as long long, so "99999999999" gets the out-of-range message; digits beyond
  // long long make from_chars fail and get the not-a-number one.
  long long value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes no '+', so one is skipped; a '-' stays for from_chars, and the range check
  // judges the negative number.
  if (!text.empty() && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // ptr != last refuses trailing characters such as "12px" or "1.5".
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
  // Example: "1.5" splits into whole "1" and fraction "5". ".5" has an empty whole, allowed
  // because a fraction follows. "5." has an empty fraction, which AllDigits refuses, and "-1" and
  // "1e3" fail AllDigits too. At most nine whole digits are taken.
  std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  const bool wellFormed = (AllDigits(whole) || (whole.empty() && !fraction.empty())) &&
                          (dot == std::string::npos || AllDigits(fraction)) && whole.size() <= 9;
  if (!wellFormed) throw UsageError(option + ": '" + text + "' is not a number");
  // A '0' is put in front so that ".5" reads as 0.5.
  const double value = std::stod("0" + text);
  // low and high are inclusive; range is only the text the message shows.
  if (!(value >= low && value <= high)) throw UsageError(option + ": " + text + " is out of range (" + range + ")");
  return value;
}

// "a, b or c": the command-line names of rows, with " (default)" after the one whose value is dflt.
template <typename Rows, typename Value>
std::string Listed(const Rows& rows, const Value* dflt) {
  std::string list;
  const std::size_t count = std::size(rows);
  std::size_t i = 0;
  for (const auto& row : rows) {
    // Example with rows a, b, c: nothing before a, ", " before b and " or " before c give "a, b or
    // c"; a single row gives just its name.
    list += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(row.cliName);
    // A null dflt marks no row as the default.
    if (dflt != nullptr && row.value == *dflt) list += " (default)";
    ++i;
  }
  return list;
}

// The value of the row whose command-line name is text (compared without regard to case), or
// a UsageError listing the names.
template <typename Rows>
auto ParseChoice(const std::string& option, const std::string& text, const Rows& rows) {
  // On a miss the names are listed without a default mark, since a null pointer is passed.
  if (const auto* row = output::RowNamed(rows, text)) return row->value;
  using Value = std::decay_t<decltype(std::begin(rows)->value)>;
  throw UsageError(option + ": unknown value '" + text + "' (choose " + Listed(rows, static_cast<const Value*>(nullptr)) + ")");
}

// The command-line names of rows, in order.
template <typename Rows>
std::vector<std::string> Names(const Rows& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) names.emplace_back(row.cliName);
  return names;
}

// Seconds with up to six decimals, as exact microseconds; nullopt when malformed.
std::optional<Microseconds> ParseSeconds(const std::string& text, bool wholeUnderSixty) {
  // Example: "2.5" gives whole "2" and fraction "5", padded to "500000", so 2,500,000
  // microseconds. ".5" fails because the whole part is empty, and so do more than six decimals or
  // nine whole digits.
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  if (!AllDigits(whole) || whole.size() > 9) return std::nullopt;
  if (dot != std::string::npos && (!AllDigits(fraction) || fraction.size() > 6)) return std::nullopt;
  const Microseconds seconds = std::stoll(whole);
  // In the hh:mm:ss form the seconds must be exactly two digits below 60: "07.25" passes, "7.25"
  // and "60" do not.
  if (wholeUnderSixty && (whole.size() != 2 || seconds >= 60)) return std::nullopt;
  // Padding with zeros on the right turns the fraction into microseconds: "25" becomes "250000".
  fraction.resize(6, '0');
  return seconds * platform::kMicrosecondsPerSecond + std::stoll(fraction);
}

// Every convert and probe option as CLI11 left it: strings for anything with a value, so Resolve
// can parse and check each one itself and word its own messages, and bools for flags.
struct RawConvert {
  std::string video, start, end, ips, width, height, filter, effect, format, gifQuality, delay, cycle, tvWall,
      space, jpegQuality, fps, preset, bmp, tga, tif, tifCompression, icoSize, icoColors, icoTransparent, output, maxSize, report,
      threads, quality, effort, apngColors;
  // Light editing; dedupe and subtitles may be given without a value.
  std::string crop, speed, dedupe, captionPosition, captionSize, captionFrom, captionTo, subtitles;
  std::vector<std::string> captions;
  // dedupeGiven and subtitlesGiven are filled after parsing from the option counts, because an
  // empty string cannot tell "given without a value" from "not given".
  bool reverse = false, pingPong = false, dedupeGiven = false, subtitlesGiven = false;
  std::string inputFormat, probeInputFormat;  // --input-format of convert and of probe
  bool measure = false;
  bool probeJson = false;  // probe --json (kept here so the one definition of the commands fills it)
  bool noDither = false, tgaRle = false, overwrite = false, noOverwrite = false, quiet = false;
  bool lossless = false, mixed = false, sharpColor = false, fullColor = false;
};

// The report formats of --report.
constexpr output::Choice<bool> kReports[] = {{true, "json", ""}};

// Where --caption-position puts the captions (true: at the top).
constexpr output::Choice<bool> kCaptionPositions[] = {{true, "top", ""}, {false, "bottom", ""}};

using output::kFieldMax;  // the largest value the windows' number fields take

// "discord, github, x or slack-emoji": the keys of the built-in destination presets.
std::string PresetKeys() {
  // Joined the same way as Listed, but only over the built-in presets; keys from the user's own
  // presets file are not listed.
  std::string keys;
  const std::vector<output::DestinationPreset> presets = output::BuiltInPresets();
  for (std::size_t i = 0; i < presets.size(); ++i)
    keys += (i == 0 ? "" : i + 1 == presets.size() ? " or " : ", ") + presets[i].key;
  return keys;
}

// Options that only mean something for some kinds of output are refused elsewhere, so a
// mistyped --format does not silently drop what the user asked for.
void RequireFormat(const std::string& option, bool given, output::OutputFormat format,
                   std::initializer_list<output::FormatOptions> options) {
  // Passes when the option was not given, or when the chosen format's row offers one of the
  // allowed kinds. Otherwise the message lists, in kFormatChoices order, every format whose row
  // offers one, as "--format first or second".
  const auto offered = [&](output::FormatOptions o) { return std::find(options.begin(), options.end(), o) != options.end(); };
  if (!given || offered(output::FormatRow(format).options)) return;
  std::string formats;
  for (const output::FormatChoice& row : output::kFormatChoices)
    if (offered(row.options)) formats += (formats.empty() ? "--format " : " or ") + std::string(row.cliName);
  throw UsageError(option + " applies only to " + formats);
}
// The form for options that apply to a single format kind.
void RequireFormat(const std::string& option, bool given, output::OutputFormat format, output::FormatOptions options) {
  RequireFormat(option, given, format, {options});
}

// The light-editing options: checked here as far as they can be without the clip.
void ResolveEdits(const RawConvert& raw, ConvertOptions& o) {
  // "auto" in any case turns on autoCrop; anything else must parse as W:H:X:Y.
  if (!raw.crop.empty()) {
    if (Lower(raw.crop) == "auto") {
      o.autoCrop = true;
    } else {
      o.crop = ParseCrop(raw.crop);
      if (!o.crop) throw UsageError("--crop: '" + raw.crop + "' is not W:H:X:Y (whole numbers, like 640:360:0:60) or auto");
      // ParseCrop accepts any digits, zero included, so a side below kMinCropSide is refused here.
      if (o.crop->Width < output::kMinCropSide || o.crop->Height < output::kMinCropSide)
        throw UsageError("--crop: the width and height must be at least 1");
    }
  }
  // The timing of an animation: nothing to time in still pictures or one TV Wall.
  using output::FormatOptions;
  // Each timing option must fit an AnimatedGif format and must not come with --tv-wall. o.tvWall
  // is already set here because Resolve parses --tv-wall before it calls ResolveEdits.
  for (const auto& [option, given] : {std::pair<const char*, bool>{"--speed", !raw.speed.empty()},
                                      {"--reverse", raw.reverse}, {"--pingpong", raw.pingPong}}) {
    RequireFormat(option, given, o.format, FormatOptions::AnimatedGif);
    if (given && o.tvWall) throw UsageError(std::string(option) + " does not apply with --tv-wall");
  }
  // The speed is parsed after the format checks, so a wrong format gets the format message first.
  if (!raw.speed.empty()) o.speed = ParseDecimal("--speed", raw.speed, output::kMinSpeed, output::kMaxSpeed, "0.25 to 4");
  o.reverse = raw.reverse;
  o.pingPong = raw.pingPong;
  if (raw.dedupeGiven) {
    // A bare --dedupe takes kDefaultStillThreshold; --dedupe=N is parsed and range-checked.
    o.dedupe = raw.dedupe.empty() ? output::kDefaultStillThreshold
                                  : ParseDecimal("--dedupe", raw.dedupe, output::kMinStillThreshold,
                                                 output::kMaxStillThreshold, "0 to 100");
  }
  o.captions = raw.captions;
  for (const std::string& text : o.captions) {
    // A caption made only of spaces, tabs or line breaks is refused; the others are kept as given.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw UsageError("--caption: needs some text");
  }
  const bool captionDetails = !raw.captionPosition.empty() || !raw.captionSize.empty() || !raw.captionFrom.empty() ||
                              !raw.captionTo.empty();
  // Position, size and times have nothing to act on without a caption, so they are refused
  // together.
  if (captionDetails && o.captions.empty())
    throw UsageError("--caption-position, --caption-size, --caption-from and --caption-to need a --caption");
  if (!raw.captionPosition.empty()) o.captionTop = ParseChoice("--caption-position", raw.captionPosition, kCaptionPositions);
  if (!raw.captionSize.empty())
    o.captionSize = ParseInt("--caption-size", raw.captionSize, overlay::kMinCaptionSize, overlay::kMaxCaptionSize);
  if (!raw.captionFrom.empty()) {
    o.captionFrom = ParseTime(raw.captionFrom);
    if (!o.captionFrom) throw UsageError("--caption-from: '" + raw.captionFrom + "' is not a time (use seconds like 2.5, hh:mm:ss or hh:mm:ss.mmm)");
  }
  if (!raw.captionTo.empty()) {
    o.captionTo = ParseTime(raw.captionTo);
    if (!o.captionTo) throw UsageError("--caption-to: '" + raw.captionTo + "' is not a time (use seconds like 2.5, hh:mm:ss or hh:mm:ss.mmm)");
  }
  // Equal times are refused as well, so the caption span is never empty.
  if (o.captionFrom && o.captionTo && *o.captionFrom >= *o.captionTo)
    throw UsageError("--caption-from must be before --caption-to");
  // A bare --subtitles takes stream 0, an all-digit value is always a stream number from 0 to
  // 1000, and anything else is taken as a file path.
  if (raw.subtitlesGiven) {
    if (raw.subtitles.empty()) {
      o.subtitles = {output::SubtitleSource::Kind::Stream, 0, {}};
    } else if (AllDigits(raw.subtitles)) {
      o.subtitles = {output::SubtitleSource::Kind::Stream, ParseInt("--subtitles", raw.subtitles, 0, 1000), {}};
    } else {
      o.subtitles = {output::SubtitleSource::Kind::File, 0, raw.subtitles};
    }
  }
}

// The checks run in a fixed order: times, size and choices, then format fit, size limits,
// animation settings, TV Wall, still formats, output, and last the edits. The first problem found
// is the one reported.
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
  // Equal start and end are refused too.
  if (o.start && o.end && *o.start >= *o.end) throw UsageError("--start must be before --end");
  // Records whether the user set a rate at all, by either --ips or --fps.
  o.rateGiven = !raw.ips.empty() || !raw.fps.empty();
  if (!raw.ips.empty()) o.imagesPerSecond = ParseDecimal("--ips", raw.ips, output::kMinImagesPerSecond, kFieldMax, "0.1 to 10000");
  if (!raw.width.empty()) o.width = ParseInt("--width", raw.width, 1, kFieldMax);
  if (!raw.height.empty()) o.height = ParseInt("--height", raw.height, 1, kFieldMax);
  if (!raw.filter.empty()) o.filter = ParseChoice("--filter", raw.filter, output::kResizeFilterChoices);
  if (!raw.effect.empty()) o.effect = std::string(ParseChoice("--effect", raw.effect, output::kEffectChoices));
  // The format is parsed before any RequireFormat call, because each of them compares against
  // o.format, which keeps its default when --format is absent.
  if (!raw.format.empty()) o.format = ParseChoice("--format", raw.format, output::kFormatChoices);

  using output::FormatOptions;
  // The four animated kinds, for options shared by every animated output.
  const auto animated = {FormatOptions::AnimatedGif, FormatOptions::WebP, FormatOptions::Apng, FormatOptions::Avif};
  RequireFormat("--gif-quality", !raw.gifQuality.empty(), o.format, FormatOptions::AnimatedGif);
  RequireFormat("--no-dither", raw.noDither, o.format, {FormatOptions::AnimatedGif, FormatOptions::Apng});
  RequireFormat("--delay", !raw.delay.empty(), o.format, animated);
  RequireFormat("--cycle", !raw.cycle.empty(), o.format, animated);
  RequireFormat("--quality", !raw.quality.empty(), o.format, {FormatOptions::WebP, FormatOptions::Avif});
  RequireFormat("--effort", !raw.effort.empty(), o.format, {FormatOptions::WebP, FormatOptions::Avif});
  RequireFormat("--lossless", raw.lossless, o.format, FormatOptions::WebP);
  RequireFormat("--mixed", raw.mixed, o.format, FormatOptions::WebP);
  RequireFormat("--sharp-color", raw.sharpColor, o.format, FormatOptions::WebP);
  RequireFormat("--full-color", raw.fullColor, o.format, FormatOptions::Avif);
  RequireFormat("--apng-colors", !raw.apngColors.empty(), o.format, FormatOptions::Apng);
  RequireFormat("--jpeg-quality", !raw.jpegQuality.empty(), o.format, FormatOptions::Jpeg);
  RequireFormat("--bmp", !raw.bmp.empty(), o.format, FormatOptions::Bmp);
  RequireFormat("--tga", !raw.tga.empty(), o.format, FormatOptions::Tga);
  RequireFormat("--tga-rle", raw.tgaRle, o.format, FormatOptions::Tga);
  RequireFormat("--tif", !raw.tif.empty(), o.format, FormatOptions::Tif);
  RequireFormat("--tif-compression", !raw.tifCompression.empty(), o.format, FormatOptions::Tif);
  RequireFormat("--ico-size", !raw.icoSize.empty(), o.format, FormatOptions::Ico);
  RequireFormat("--ico-colors", !raw.icoColors.empty(), o.format, FormatOptions::Ico);
  RequireFormat("--ico-transparent", !raw.icoTransparent.empty(), o.format, FormatOptions::Ico);

  if (!raw.gifQuality.empty()) o.gifQuality = ParseChoice("--gif-quality", raw.gifQuality, output::kGifQualityChoices);
  // Limited to the animated formats, and parsed with ParseByteSize.
  if (!raw.maxSize.empty()) {
    RequireFormat("--max-size", true, o.format, animated);
    const std::optional<std::uint64_t> bytes = ParseByteSize(raw.maxSize);
    if (!bytes) throw UsageError("--max-size: '" + raw.maxSize + "' is not a size (use bytes or a number with K, M or G, like 500K or 8M)");
    // A GIF's size search works in High Fidelity; it is the quality --max-size picks. The
    // other formats search over their own quality (APNG and lossless WebP have one size).
    if (o.format == output::OutputFormat::AnimatedGif) {
      // An explicit --gif-quality other than hifi is refused rather than overridden.
      if (raw.gifQuality.empty()) o.gifQuality = output::GifQuality::HighFidelity;
      if (o.gifQuality != output::GifQuality::HighFidelity) throw UsageError("--max-size works with --gif-quality hifi");
    } else if (!raw.quality.empty() && !raw.lossless) {
      throw UsageError("--quality and --max-size exclude each other: --max-size chooses the quality");
    }
    o.maxBytes = *bytes;
  }
  if (!raw.preset.empty()) {
    RequireFormat("--preset", true, o.format, FormatOptions::AnimatedGif);
    // Same GIF-quality rule as --max-size; the two may be given together.
    if (raw.gifQuality.empty()) o.gifQuality = output::GifQuality::HighFidelity;
    if (o.gifQuality != output::GifQuality::HighFidelity) throw UsageError("--preset works with --gif-quality hifi");
    // The key is looked up once the presets are read (the user's own file may add keys).
    o.preset = raw.preset;
  }
  // With --tv-wall and both options given, the message names --preset.
  if (!raw.tvWall.empty() && (!raw.preset.empty() || !raw.maxSize.empty()))
    throw UsageError(std::string(raw.preset.empty() ? "--max-size" : "--preset") + " does not apply with --tv-wall");
  if (!raw.report.empty()) {
    // Called only for its check; the parsed value is thrown away.
    ParseChoice("--report", raw.report, kReports);
    o.reportJson = true;
  }
  o.measure = raw.measure;
  RequireFormat("--measure", raw.measure, o.format, FormatOptions::AnimatedGif);
  // Dithering stays on unless --no-dither, which RequireFormat has already limited to GIF and
  // APNG.
  o.dither = !raw.noDither;
  // A GIF delay is stored in hundredths of a second in 16 bits.
  if (!raw.delay.empty()) {
    o.delaySeconds = ParseDecimal("--delay", raw.delay, 0.0, output::kMaxDelaySeconds, "0 to 655.35 seconds");
    // delayText keeps the user's own spelling beside the parsed seconds.
    o.delayText = raw.delay;
  }
  if (!raw.cycle.empty()) o.cycle = ParseChoice("--cycle", raw.cycle, output::kCycleChoices);
  // Checked against o.cycle as it stands, so its default counts when --cycle is absent.
  if (const auto format = output::AnimationFormatOf(o.format);
      format && !output::FactsOf(*format).HonoursPlays && o.cycle != output::CycleItem::AlwaysCycling)
    throw UsageError("--cycle: " + std::string(output::FactsOf(*format).Name) +
                     " files always repeat endlessly (this system's libavif stores no play count); give always or leave it out");

  output::AnimatedImageOptions& a = o.animated;
  // A single --quality goes to whichever encoder the format uses: AVIF's for AnimatedAvif,
  // otherwise WebP's, with 0..100 for both.
  if (!raw.quality.empty()) {
    const int quality = ParseInt("--quality", raw.quality, 0, 100);
    (o.format == output::OutputFormat::AnimatedAvif ? a.AvifQuality : a.WebPQuality) = quality;
  }
  if (!raw.effort.empty()) {
    // The encoders' speed turned round, so that more effort is slower for both formats: WebP's
    // effort is libwebp's method, AVIF's the AV1 encoder's speed taken from its fastest.
    const bool avif = o.format == output::OutputFormat::AnimatedAvif;
    // Example: if most is 6, --effort 2 stores speed 4 and --effort 0 stores 6, the fastest.
    const int most = avif ? output::kMaxAvifSpeed : output::kMaxWebPSpeed;
    const int effort = ParseInt("--effort", raw.effort, 0, most);
    (avif ? a.AvifSpeed : a.WebPSpeed) = most - effort;
  }
  if (raw.lossless && raw.mixed) throw UsageError("--lossless and --mixed exclude each other");
  // Both flags together were refused just above, so exactly one of the three modes is chosen.
  a.WebPMode = raw.lossless ? output::WebPCompression::Lossless
               : raw.mixed  ? output::WebPCompression::Mixed
                            : output::WebPCompression::Lossy;
  // Sharp colour acts only on lossy frames; --mixed may come with it.
  if (raw.sharpColor && raw.lossless) throw UsageError("--sharp-color applies only to lossy WebP, not with --lossless");
  a.WebPSharpColor = raw.sharpColor;
  a.AvifFullColor = raw.fullColor;
  if (!raw.apngColors.empty()) a.Apng = ParseChoice("--apng-colors", raw.apngColors, output::kApngColorChoices);
  // APNG dithering follows the same --no-dither as the GIF.
  a.ApngDither = !raw.noDither;

  // --fps sets the rate and turns on real-time delays, so --ips and --delay, which would set these
  // a second time, are refused with it.
  if (!raw.fps.empty()) {
    RequireFormat("--fps", true, o.format, FormatOptions::AnimatedGif);
    if (!raw.ips.empty()) throw UsageError("--fps and --ips exclude each other (--fps sets the images per second)");
    if (!raw.delay.empty()) throw UsageError("--fps and --delay exclude each other (--fps sets the delays)");
    // Above 50 a second the GIF's shortest delay, 2/100 s, would make the file last longer.
    o.imagesPerSecond = ParseDecimal("--fps", raw.fps, output::kMinImagesPerSecond, output::kMostRealTimeRate, "0.1 to 50");
    o.realTime = true;
  }

  if (!raw.tvWall.empty()) {
    // Example: "5x5" or "5X5" splits at the first x into 5 rows and 5 columns. "5x" leaves an
    // empty columns part, which ParseInt refuses, and "5x5x5" leaves "5x5" as columns, which is
    // not a whole number.
    const std::string lower = Lower(raw.tvWall);
    const std::size_t x = lower.find('x');
    if (x == std::string::npos) throw UsageError("--tv-wall: '" + raw.tvWall + "' is not ROWSxCOLS (for example 5x5)");
    o.rows = ParseInt("--tv-wall rows", lower.substr(0, x), 1, kFieldMax);
    o.columns = ParseInt("--tv-wall columns", lower.substr(x + 1), 1, kFieldMax);
    o.tvWall = true;
  }
  if (!raw.space.empty()) {
    // Depends on o.tvWall, so this must come after the --tv-wall block.
    if (!o.tvWall) throw UsageError("--space applies only with --tv-wall");
    o.spacing = ParseInt("--space", raw.space, 0, kFieldMax);
  }

  if (!raw.jpegQuality.empty()) o.jpegQuality = ParseInt("--jpeg-quality", raw.jpegQuality, 1, 100);
  if (!raw.bmp.empty()) o.bmpColors = ParseChoice("--bmp", raw.bmp, output::kBmpColorChoices);
  if (!raw.tga.empty()) o.tgaColors = ParseChoice("--tga", raw.tga, output::kLayeredColorChoices);
  // --tga-rle was format-checked above, so copying the flag is enough.
  o.tgaCompression = raw.tgaRle;
  if (!raw.tif.empty()) o.tifColors = ParseChoice("--tif", raw.tif, output::kLayeredColorChoices);
  if (!raw.tifCompression.empty())
    o.tifCompression = ParseChoice("--tif-compression", raw.tifCompression, output::kTifCompressionChoices);
  if (!raw.icoSize.empty()) o.icoSize = ParseChoice("--ico-size", raw.icoSize, output::kIcoSizeChoices);
  if (!raw.icoColors.empty()) o.icoColors = ParseChoice("--ico-colors", raw.icoColors, output::kIcoColorChoices);
  if (!raw.icoTransparent.empty()) {
    // ParseColor accepts a name, R,G,B or six hex digits.
    o.icoTransparent = ParseColor(raw.icoTransparent);
    if (!o.icoTransparent) {
      throw UsageError("--ico-transparent: '" + raw.icoTransparent + "' is not a colour (use #RRGGBB, R,G,B or a name like white)");
    }
  }

  o.outputDir = raw.output;
  if (raw.overwrite && raw.noOverwrite) throw UsageError("--overwrite and --no-overwrite exclude each other");
  // Both flags together are refused; otherwise the policy is Always, Never or, by default, Ask.
  o.overwrite = raw.overwrite ? OverwritePolicy::Always : raw.noOverwrite ? OverwritePolicy::Never : OverwritePolicy::Ask;
  o.quiet = raw.quiet;
  if (!raw.threads.empty()) o.threads = ParseInt("--threads", raw.threads, 0, 1024);
  // Comes last: ResolveEdits reads o.format and o.tvWall, both set above.
  ResolveEdits(raw, o);
  return o;
}

#ifndef MOTTLECAST_VERSION
// Without a version from the build, --version and the option table show "unknown".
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
  // A default-constructed ConvertOptions, so the help texts name the same defaults Resolve starts
  // from.
  const ConvertOptions d;  // the defaults the help names
  // Exactly one of probe or convert must be given; none or both is a parse error.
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
  convert->add_option("--filter", raw.filter, "Resize filter: " + Listed(output::kResizeFilterChoices, &d.filter))->type_name("NAME");
  // The help marks the first effect row as the default.
  convert->add_option("--effect", raw.effect, "Effect: " + Listed(output::kEffectChoices, &output::kEffectChoices[0].value))->type_name("NAME");
  convert->add_option("--format", raw.format, Listed(output::kFormatChoices, &d.format))->type_name("NAME");
  convert->add_option("--gif-quality", raw.gifQuality, "Animated GIF colours: " + Listed(output::kGifQualityChoices, &d.gifQuality))->type_name("NAME");
  convert->add_option("--max-size", raw.maxSize, "Animated GIF, WebP, APNG or AVIF: the largest file wanted (like 8M or 500K), else nothing and exit 5; a GIF picks hifi, and the size, rate and quality with the best pictures that fit (those not given by --width, --height, --ips or --fps); WebP and AVIF the best quality that fits")->type_name("SIZE");
  convert->add_option("--preset", raw.preset, "Animated GIF: fit where it is going: " + PresetKeys() + " (or a key of the destinations.ini in the settings folder); picks hifi, and the size, rate and quality with the best pictures within its limits; --max-size lowers its byte limit")->type_name("NAME");
  convert->add_option("--report", raw.report, "json: print one JSON object (files, format, size, frames, delays, choices) instead of the file names")->type_name("FORMAT");
  convert->add_flag("--measure", raw.measure, "Animated GIF: measure PSNR and SSIM against the unreduced frames (shown with --report json, else on standard error)");
  convert->add_flag("--no-dither", raw.noDither, "Animated GIF, and APNG with a palette: do not dither colours");
  convert->add_option("--delay", raw.delay, "Animated formats: seconds between frames; default 0.1")->type_name("SECONDS");
  convert->add_option("--fps", raw.fps, "Animated GIF: N images per second played in real time (delays of 1/N s, rounded so the GIF lasts as long as the stretch), 0.1 to 50")->type_name("N");
  convert->add_option("--cycle", raw.cycle, "Animated formats: how often the animation plays, " + Listed(output::kCycleChoices, &d.cycle) + " (AVIF: always)")->type_name("TIMES");
  convert->add_option("--quality", raw.quality, "WebP and AVIF quality, 0 (smallest file) to 100 (best picture); default " + std::to_string(d.animated.WebPQuality) + " (WebP), " + std::to_string(d.animated.AvifQuality) + " (AVIF); lossless WebP: how hard the encoder tries")->type_name("N");
  convert->add_flag("--lossless", raw.lossless, "WebP: lossless frames");
  convert->add_flag("--mixed", raw.mixed, "WebP: each frame lossy or lossless, whichever is smaller");
  convert->add_option("--effort", raw.effort, "WebP and AVIF encoder effort, 0 (fastest) to 6 (WebP, libwebp's method) or 10 (AVIF, its AV1 speed 10 - N), more for a smaller file; default " + std::to_string(output::kMaxWebPSpeed - d.animated.WebPSpeed) + " (WebP), " + std::to_string(output::kMaxAvifSpeed - d.animated.AvifSpeed) + " (AVIF)")->type_name("N");
  convert->add_flag("--sharp-color", raw.sharpColor, "Lossy WebP: sharper edges of saturated colour (text, lines) for a larger file");
  convert->add_flag("--full-color", raw.fullColor, "AVIF: colour at full resolution (4:4:4) instead of a quarter (4:2:0)");
  convert->add_option("--apng-colors", raw.apngColors, "APNG colours: " + Listed(output::kApngColorChoices, &d.animated.Apng) + " (a palette makes an 8-bit file)")->type_name("COLORS");
  convert->add_option("--tv-wall", raw.tvWall, "Tile the frames into one picture of ROWSxCOLS cells (for example 5x5)")->type_name("ROWSxCOLS");
  convert->add_option("--space", raw.space, "TV Wall spacing in pixels; default 8")->type_name("N");
  convert->add_option("--jpeg-quality", raw.jpegQuality, "JPEG quality 1 to 100; default 80")->type_name("N");
  convert->add_option("--bmp", raw.bmp, "BMP colours: " + Listed(output::kBmpColorChoices, &d.bmpColors))->type_name("COLORS");
  convert->add_option("--tga", raw.tga, "Targa colours: " + Listed(output::kLayeredColorChoices, &d.tgaColors))->type_name("COLORS");
  convert->add_flag("--tga-rle", raw.tgaRle, "Targa: run-length compression");
  convert->add_option("--tif", raw.tif, "TIFF colours: " + Listed(output::kLayeredColorChoices, &d.tifColors))->type_name("COLORS");
  convert->add_option("--tif-compression", raw.tifCompression, "TIFF compression: " + Listed(output::kTifCompressionChoices, &d.tifCompression))->type_name("NAME");
  convert->add_option("--ico-size", raw.icoSize, "Icon size: " + Listed(output::kIcoSizeChoices, &d.icoSize))->type_name("N");
  convert->add_option("--ico-colors", raw.icoColors, "Icon colours: " + Listed(output::kIcoColorChoices, &d.icoColors))->type_name("COLORS");
  convert->add_option("--ico-transparent", raw.icoTransparent, "Icon: make this colour transparent (#RRGGBB, R,G,B or a name)")->type_name("COLOR");
  convert->add_option("-o,--output", raw.output, "Destination folder (made when missing); default the video's folder")->type_name("DIR");
  convert->add_flag("--overwrite", raw.overwrite, "Replace existing files without asking");
  convert->add_flag("--no-overwrite", raw.noOverwrite, "Never replace existing files");
  convert->add_flag("-q,--quiet", raw.quiet, "No progress bar");
  convert->add_option("--crop", raw.crop, "Keep only this part of the clip's picture, in its pixels: W:H:X:Y (as ffmpeg's crop), or auto to cut off black bars; the output size applies to what is kept")->type_name("W:H:X:Y|auto");
  convert->add_option("--speed", raw.speed, "Play the animation F times as fast, 0.25 to 4 (the delays change, the images per second stay); default 1")->type_name("F");
  convert->add_flag("--reverse", raw.reverse, "Play the frames backwards");
  convert->add_flag("--pingpong", raw.pingPong, "Play the frames forwards, then backwards without showing either end twice");
  // expected(0, 1) lets --dedupe stand alone; ParseCommandLine then uses its count to tell a bare
  // --dedupe from an absent one.
  convert->add_option("--dedupe", raw.dedupe, "Drop frames nearly equal to the one before, which shows for their time instead; THRESHOLD 0 to 100, default 2 (give it as --dedupe=N)")
      ->expected(0, 1)->type_name("[THRESHOLD]");
  // allow_extra_args(false) makes each --caption take one text, so several captions need several
  // --caption options.
  convert->add_option("--caption", raw.captions, "Draw this text into the frames; repeated, each is a line of its own, in the order given")
      ->allow_extra_args(false)->type_name("TEXT");
  convert->add_option("--caption-position", raw.captionPosition, "Where the captions go: top or bottom (default)")->type_name("WHERE");
  convert->add_option("--caption-size", raw.captionSize, "Caption text height in pixels of the output, 4 to 1000; default 32")->type_name("PX");
  convert->add_option("--caption-from", raw.captionFrom, "Show the captions from this time of the clip (same forms as --start); default throughout")->type_name("T");
  convert->add_option("--caption-to", raw.captionTo, "Show the captions until this time of the clip")->type_name("T");
  // Takes an optional value like --dedupe, and its count is read the same way after parsing.
  convert->add_option("--subtitles", raw.subtitles, "Burn in subtitles: the clip's subtitle stream of this number (default 0, its first) or a subtitle file (.srt, .ass); give a value as --subtitles=X")
      ->expected(0, 1)->type_name("[STREAM-INDEX|FILE]");
  convert->add_option("--threads", raw.threads, "Threads that make the pictures, 0 to 1024; 0 (default) one per core, 1 none besides the decoder's; the files are the same")->type_name("N");
}

}  // namespace

std::optional<Microseconds> ParseTime(const std::string& text) {
  // Without a colon the text is plain seconds such as "2.5".
  if (text.find(':') == std::string::npos) return ParseSeconds(text, false);
  // hh:mm:ss[.fraction]; hours of any length, minutes and seconds as two digits below 60.
  const std::size_t first = text.find(':');
  // Example: "1:02:03.5" has hours "1", minutes "02" and seconds "03.5", giving (3600 + 120) s
  // plus 3,500,000 µs = 3,723,500,000 µs. A single colon, as in "02:03", or a third colon is
  // refused.
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string::npos || text.find(':', second + 1) != std::string::npos) return std::nullopt;
  const std::string hours = text.substr(0, first);
  const std::string minutes = text.substr(first + 1, second - first - 1);
  // Hours take one to six digits, minutes exactly two.
  if (!AllDigits(hours) || hours.size() > 6 || !AllDigits(minutes) || minutes.size() != 2) return std::nullopt;
  const Microseconds m = std::stoll(minutes);
  if (m >= 60) return std::nullopt;
  const std::optional<Microseconds> seconds = ParseSeconds(text.substr(second + 1), true);
  if (!seconds) return std::nullopt;
  return (std::stoll(hours) * 3600 + m * 60) * platform::kMicrosecondsPerSecond + *seconds;
}

std::optional<output::CropRect> ParseCrop(const std::string& text) {
  // Reads exactly four colon-separated parts W:H:X:Y, each one to seven digits and at most
  // 1,000,000. Example: "640:360:0:60" means width 640, height 360, x 0 and y 60, and the parts go
  // to CropRect in the order X, Y, W, H.
  int sides[4] = {};
  std::size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t colon = text.find(':', from);
    // The first three parts must end at a colon and the fourth must not, so "1:2:3" and
    // "1:2:3:4:5" are both refused.
    if ((i < 3) == (colon == std::string::npos)) return std::nullopt;
    const std::string part = text.substr(from, i < 3 ? colon - from : std::string::npos);
    if (!AllDigits(part) || part.size() > 7) return std::nullopt;
    sides[i] = std::stoi(part);
    if (sides[i] > 1'000'000) return std::nullopt;
    from = colon + 1;
  }
  return output::CropRect{sides[2], sides[3], sides[0], sides[1]};
}

std::optional<std::uint64_t> ParseByteSize(const std::string& text) {
  // Example: "8M" gives 8 × 2^20 = 8,388,608 bytes, "1.5k" gives 1536, and "500" and "500b" give
  // 500. Longer suffixes are tried first, so "8mib" is not cut as "b". A suffix alone, such as
  // "k", has no number left and is refused.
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
  // A fraction needs a K, M or G unit, so "1.5" and "1.5b" are refused, and it takes at most six
  // decimals.
  if (dot != std::string::npos && (unit == 1 || !AllDigits(fraction) || fraction.size() > 6)) return std::nullopt;
  // The number is rebuilt from the checked parts, with the unit suffix already cut off, before
  // stold reads it.
  const long double value = std::stold(whole + (fraction.empty() ? "" : "." + fraction)) * static_cast<long double>(unit);
  // Less than one byte (such as "0") or more than 10^15 is refused. The cast drops any fraction of
  // a byte, so "1.0001k" gives 1024.
  if (!(value >= 1) || value > 1e15L) return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

std::optional<platform::Rgb> ParseColor(const std::string& text) {
  // Tried in order: a name from this list, then three comma-separated decimals, then six hex
  // digits with or without '#'. Example: "255,128,0", "#FF8000" and "ff8000" all give (255, 128,
  // 0).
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
      // Each part must be one to three digits no greater than 255, so "256,0,0" and "1,,2" are
      // refused.
      if (!AllDigits(part) || part.size() > 3 || std::stoi(part) > 255) return std::nullopt;
      parts.push_back(std::stoi(part));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    // Two or four parts are refused.
    if (parts.size() != 3) return std::nullopt;
    return platform::Rgb{static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
                         static_cast<std::uint8_t>(parts[2])};
  }
  const std::string hex = !lower.empty() && lower[0] == '#' ? lower.substr(1) : lower;
  if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
    return std::nullopt;
  }
  const unsigned long value = std::stoul(hex, nullptr, 16);
  // Each cast keeps the low byte of its shift: red comes from the top byte, green from the middle
  // and blue from the bottom.
  return platform::Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                       static_cast<std::uint8_t>(value)};
}

namespace {

// The named values an option takes, for the option table (shell completion, manual).
std::vector<std::string> ChoicesOf(const std::string& option) {
  // Matched on the long name; options without named values (numbers, paths, --preset) get an empty
  // list.
  if (option == "--filter") return Names(output::kResizeFilterChoices);
  if (option == "--effect") return Names(output::kEffectChoices);
  if (option == "--format") return Names(output::kFormatChoices);
  if (option == "--gif-quality") return Names(output::kGifQualityChoices);
  if (option == "--cycle") return Names(output::kCycleChoices);
  if (option == "--bmp") return Names(output::kBmpColorChoices);
  if (option == "--tga" || option == "--tif") return Names(output::kLayeredColorChoices);
  if (option == "--tif-compression") return Names(output::kTifCompressionChoices);
  if (option == "--ico-size") return Names(output::kIcoSizeChoices);
  if (option == "--ico-colors") return Names(output::kIcoColorChoices);
  if (option == "--report") return Names(kReports);
  if (option == "--apng-colors") return Names(output::kApngColorChoices);
  // --preset is not a closed list: the user's own presets file may add keys (its help names
  // the built-in ones).
  if (option == "--caption-position") return Names(kCaptionPositions);
  return {};
}

}  // namespace

OptionTable DescribeCommandLine() {
  // Builds the same parser as ParseCommandLine but never parses; raw and probeVideo exist only so
  // that DefineCommands has fields to bind.
  CLI::App app(kProgramDescription, "mottlecast-cli");
  std::string probeVideo;
  RawConvert raw;
  CLI::App* probe = nullptr;
  CLI::App* convert = nullptr;
  DefineCommands(app, probeVideo, raw, probe, convert);

  auto describe = [](const CLI::Option* option) {
    OptionInfo info;
    info.positional = option->get_positional();
    // An option that expects no value is a flag and gets no value label.
    info.flag = option->get_expected_max() == 0;
    if (info.positional) {
      info.names.push_back(option->get_name());
    } else {
      for (const std::string& s : option->get_snames()) info.names.push_back("-" + s);
      for (const std::string& l : option->get_lnames()) info.names.push_back("--" + l);
      info.value = info.flag ? std::string() : option->get_type_name();
    }
    info.description = option->get_description();
    // Choices are looked up by the first long name, so an option with only a short name gets none.
    const std::string longName = option->get_lnames().empty() ? std::string() : "--" + option->get_lnames().front();
    info.choices = ChoicesOf(longName);
    return info;
  };

  OptionTable table;
  table.program = "mottlecast-cli";
  table.version = kProgramVersion;
  table.description = kProgramDescription;
  // The program-wide options come first, ahead of the commands.
  for (const CLI::Option* option : app.get_options()) table.options.push_back(describe(option));
  for (const CLI::App* command : {probe, convert}) {
    CommandInfo info;
    info.name = command->get_name();
    info.description = command->get_description();
    // Each command's help option is listed first; the loop skips it so it appears only once, then
    // the other options follow in definition order.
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

  // A first argument that is neither an option nor a known command is refused with a message
  // naming the two commands.
  if (!args.empty() && !args[0].empty() && args[0][0] != '-' && args[0] != "probe" && args[0] != "convert") {
    throw UsageError("unknown command '" + args[0] + "' (use probe or convert; --help lists the options)");
  }
  // CLI11's vector parse takes the arguments in reverse order, last one first, so the list is
  // reversed before it is passed.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  const auto helpLine = [](std::string text) {
    CommandLine line;
    line.kind = CommandLine::Kind::Help;
    line.helpText = std::move(text);
    return line;
  };
  try {
    // Help and version requests arrive as exceptions and become a Help result carrying the text to
    // print; any other parse error becomes a UsageError with CLI11's message.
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
    // Only options that take a value and expect at least one are checked, so flags and the
    // optional-value --dedupe and --subtitles pass.
    if (option->count() > 0 && option->get_type_size() != 0 && option->get_expected_min() > 0 &&
        option->as<std::string>().empty()) {
      throw UsageError(option->get_name() + ": needs a value");
    }
  }

  CommandLine result;
  // Exactly one subcommand is required, so the else branch is convert.
  if (probe->parsed()) {
    result.kind = CommandLine::Kind::Probe;
    result.video = probeVideo;
    result.json = raw.probeJson;
    result.inputFormat = raw.probeInputFormat;
  } else {
    result.kind = CommandLine::Kind::Convert;
    // The counts tell a bare --dedupe or --subtitles from an absent one, which their empty strings
    // cannot.
    raw.dedupeGiven = convert->get_option("--dedupe")->count() > 0;
    raw.subtitlesGiven = convert->get_option("--subtitles")->count() > 0;
    result.convert = Resolve(raw);
  }
  return result;
}

}  // namespace cli
