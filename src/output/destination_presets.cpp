/*
 * Reads destination presets from sectioned text into DestinationPreset records and reports each
 * unusable line as a PresetError. PresetParser walks the text a line at a time: a "[name]" line
 * closes the previous section and opens a new one, and "field = value" lines fill the open preset
 * through the Parse helpers. A section is kept only if none of its lines failed and it gave key,
 * limit and formats. ReadPresetFile checks size and readability before parsing, and
 * LoadDestinationPresets parses the built-in text, then lays the user's file over it with
 * MergePresets.
 */
#include "output/destination_presets.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <stdexcept>

namespace output {

namespace {

constexpr std::size_t kMostKeyLength = 32;
constexpr std::size_t kMostNameLength = 100;
constexpr int kMostSide = 10000;  // the size fields' range
constexpr int kMostFrames = 1000000;
// The largest limit a file may give is 10^12 bytes, so "1000 GB" passes and "1001 GB" fails.
constexpr std::uint64_t kMostBytes = 1000ull * 1000 * 1000 * 1000;
// ReadPresetFile refuses any file above this many bytes before reading it.
constexpr std::uintmax_t kMostFileBytes = 1000 * 1000;
// Errors listed for one file: a file that is not a presets file at all would give one a line.
constexpr std::size_t kMostErrors = 20;

// Only spaces and tabs are trimmed; Parse removes a trailing '\r' before calling this.
std::string_view Trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Each byte goes through unsigned char, as std::tolower requires for bytes above 0x7F.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// False on empty text, so every caller also refuses an empty number.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number: digits, optionally a point and more digits. Read with from_chars, which
// takes a point whatever the user's locale (the windows set it from the desktop).
std::optional<double> ParseDecimal(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // The whole part must be present, so ".5" fails, and a point with nothing after it, as in "5.",
  // fails on the fraction; the 12 and 6 digit limits keep the text short.
  if (!AllDigits(whole) || whole.size() > 12) return std::nullopt;
  if (point != std::string_view::npos && (!AllDigits(fraction) || fraction.size() > 6)) return std::nullopt;
  double value = 0;
  // The digit checks above leave no sign, exponent or space for from_chars to accept.
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
  return value;
}

std::optional<int> ParseWhole(std::string_view text, int least, int most) {
  // At most 9 digits always fits an int, so from_chars cannot overflow here; leading zeros are
  // accepted, "0010" reading as 10.
  if (!AllDigits(text) || text.size() > 9) return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < least || value > most) return std::nullopt;
  return value;
}

// "10 MB", "128KB", "7.5 MiB", "10000000".
std::optional<std::uint64_t> ParseSize(std::string_view text) {
  // The one-letter "b" comes last because it ends every other unit: "10 mb" matches "mb" first.
  static const std::pair<std::string_view, std::uint64_t> units[] = {
      {"kib", 1ull << 10}, {"mib", 1ull << 20}, {"gib", 1ull << 30},
      {"kb", 1000},        {"mb", 1000000},     {"gb", 1000000000}, {"b", 1}};
  const std::string lower = Lower(text);
  std::string_view number = lower;
  std::uint64_t unit = 0;
  for (const auto& [suffix, factor] : units) {
    // The number must be longer than the suffix, so a bare "MB" keeps unit 0 and then fails as a
    // number. Example: "7.5 MiB" lowers to "7.5 mib", matches "mib", and trims to "7.5" with unit
    // 1048576.
    if (number.size() > suffix.size() && number.substr(number.size() - suffix.size()) == suffix) {
      number = Trim(number.substr(0, number.size() - suffix.size()));
      unit = factor;
      break;
    }
  }
  const std::optional<double> value = ParseDecimal(number);
  if (!value) return std::nullopt;
  // Bytes are whole.
  if (unit <= 1 && number.find('.') != std::string_view::npos) return std::nullopt;
  const long double bytes = static_cast<long double>(*value) * static_cast<long double>(unit == 0 ? 1 : unit);
  // Example: 7.5 x 1048576 gives 7864320 bytes. Below 1 byte fails, so "0.0005 KB" is refused.
  if (bytes < 1 || bytes > static_cast<long double>(kMostBytes)) return std::nullopt;
  // The cast drops any fraction of a byte: "1.0005 KB" gives 1000.
  return static_cast<std::uint64_t>(bytes);
}

// "1280 x 1080", "1280x1080", "1280 × 1080".
std::optional<std::pair<int, int>> ParseBox(std::string_view text) {
  std::size_t cross = std::string_view::npos;
  std::size_t crossLength = 1;
  // The first 'x', 'X' or two-byte cross found is the separator; crossLength says how many bytes
  // to skip before the height.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 'x' || text[i] == 'X') {
      cross = i;
      break;
    }
    if (text.substr(i, 2) == "\xC3\x97") {
      cross = i;
      crossLength = 2;
      break;
    }
  }
  if (cross == std::string_view::npos) return std::nullopt;
  // For "1280 x 1080" the cross is at 5; "1280 " and " 1080" trim to 1280 and 1080, and each must
  // lie in 1 to kMostSide.
  const std::optional<int> width = ParseWhole(Trim(text.substr(0, cross)), 1, kMostSide);
  const std::optional<int> height = ParseWhole(Trim(text.substr(cross + crossLength)), 1, kMostSide);
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

// Text from the file as an error shows it: in quotes, control characters as '?', cut short
// after 40 bytes (a line of a file that is not text can be long and hold anything).
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut never splits a character; cut
  // stays at text.size() when the text is short enough.
  std::size_t cut = std::min(kShown, text.size());
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // within a character
  std::string shown(text.substr(0, cut));
  // Replaced after cutting, so a control byte takes one of the 40 places shown.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return "\"" + shown + (cut < text.size() ? "…\"" : "\"");
}

// Keys are not lower-cased first, so an upper-case letter fails, unlike field names.
bool KeyValid(std::string_view key) {
  return !key.empty() && key.size() <= kMostKeyLength &&
         std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// The limit counts bytes, so a name of multi-byte characters reaches it sooner.
bool NameValid(std::string_view name) {
  return !name.empty() && name.size() <= kMostNameLength &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Reads one preset file, a section at a time.
class PresetParser {
 public:
  explicit PresetParser(std::string fileName) : fileName_(std::move(fileName)) {}

  // Lines split on '\n' are numbered from 1, as the errors show them; the final EndSection closes
  // the last section, which no later '[' line ends. file_ is moved out, so each parser reads one
  // text.
  PresetFile Parse(std::string_view text) {
    int lineNumber = 0;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      ++lineNumber;
      if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a byte-order mark
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Line(Trim(line), lineNumber);
    }
    EndSection();
    return std::move(file_);
  }

 private:
  // Marks the open section failed so EndSection drops it; a line outside any section only adds an
  // error. Past kMostErrors one closing note is added and later errors are dropped, though their
  // sections still fail.
  void Fail(int line, std::string reason) {
    if (open_) sectionFailed_ = true;
    if (file_.errors.size() < kMostErrors) {
      file_.errors.push_back(PresetError{fileName_, line, std::move(reason)});
    } else if (file_.errors.size() == kMostErrors) {
      file_.errors.push_back(PresetError{fileName_, line, "and more errors from here on"});
    }
  }

  void Line(std::string_view line, int number) {
    if (line.empty() || line.front() == '#' || line.front() == ';') return;
    // A new header ends the previous section first, then resets the per-section state, so the
    // duplicate-field and required-field checks apply to one section at a time.
    if (line.front() == '[') {
      EndSection();
      open_ = true;
      sectionFailed_ = false;
      seen_.clear();
      preset_ = DestinationPreset{};
      preset_.line = number;
      // The fields of a section whose name cannot be read are checked but not kept.
      if (line.back() != ']') return Fail(number, "a section's name ends with ']'");
      // Strips '[' and ']'; "[]" or "[  ]" leaves an empty name that NameValid refuses.
      const std::string name(Trim(line.substr(1, line.size() - 2)));
      preset_.name = name;
      if (!NameValid(name)) return Fail(number, "a preset's name is 1 to 100 characters, none of them a control character");
      if (name == kCustomSizeName) return Fail(number, Quoted(name) + " is the name of the size the user types in");
      // Names are recorded even when the section fails later, so a second section of that name
      // still fails.
      if (!names_.insert(name).second) return Fail(number, Quoted(name) + " is named a second time");
      return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Fail(number, "not a section \"[name]\" nor a field \"field = value\"");
    if (!open_) return Fail(number, "a field before the first section");
    // Field names are compared lower-cased, so "Key" and "KEY" are one field and count as given
    // twice.
    const std::string field = Lower(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    // A field counts as seen even when its value then fails; that failure has already dropped the
    // section.
    if (!seen_.insert(field).second) return Fail(number, Quoted(field) + " is given a second time");
    Field(field, value, number);
  }

  void Field(const std::string& field, std::string_view value, int number) {
    const std::string quoted = Quoted(value);
    if (field == "key") {
      if (!KeyValid(value)) return Fail(number, "key " + quoted + " is not 1 to 32 small letters, digits and '-'");
      // keys_ holds only the keys of sections already kept, so the key of a dropped section may be
      // used again; a key given twice in one section is caught by seen_ above.
      if (keys_.count(std::string(value)) != 0) return Fail(number, "key " + quoted + " is used a second time");
      preset_.key = std::string(value);
    } else if (field == "limit") {
      const std::optional<std::uint64_t> bytes = ParseSize(value);
      if (!bytes) return Fail(number, "limit " + quoted + " is not a size (bytes, or a number with KB, MB, GB, KiB, MiB or GiB)");
      preset_.maxBytes = *bytes;
    } else if (field == "largest") {
      // "none", in any case, leaves the 0 that means no limit.
      if (Lower(value) == "none") return;
      const std::optional<std::pair<int, int>> box = ParseBox(value);
      if (!box) return Fail(number, "largest " + quoted + " is not \"WIDTH x HEIGHT\" (1 to 10000 each) nor \"none\"");
      preset_.maxWidth = box->first;
      preset_.maxHeight = box->second;
    } else if (field == "frames") {
      if (Lower(value) == "none") return;
      const std::optional<int> frames = ParseWhole(value, 1, kMostFrames);
      if (!frames) return Fail(number, "frames " + quoted + " is not a whole number from 1 to 1000000 nor \"none\"");
      preset_.maxFrames = *frames;
    } else if (field == "formats") {
      std::string list(value);
      // Commas and whitespace both separate, so "gif, webp" and "gif webp" read alike; the order
      // is kept as the preference.
      std::replace(list.begin(), list.end(), ',', ' ');
      std::istringstream words(list);
      std::string word;
      while (words >> word) {
        const std::optional<AnimatedFormat> format = AnimatedFormatFromKey(Lower(word));
        if (!format) return Fail(number, Quoted(word) + " is not a format (gif, webp, apng, avif)");
        if (std::find(preset_.formats.begin(), preset_.formats.end(), *format) != preset_.formats.end())
          return Fail(number, Quoted(word) + " is listed twice");
        preset_.formats.push_back(*format);
      }
      // Reached when the value holds only commas and spaces.
      if (preset_.formats.empty()) return Fail(number, "formats names none");
    } else if (field == "rate") {
      const std::optional<double> rate = ParseDecimal(value);
      // ParseDecimal refuses signs, so only values like "0.05" or "60" fail the range.
      if (!rate || *rate < kLeastPresetRate || *rate > kMostPresetRate)
        return Fail(number, "rate " + quoted + " is not a number of images per second from 0.1 to 50");
      preset_.imagesPerSecond = *rate;
    } else {
      Fail(number, Quoted(field) + " is not a field (key, limit, largest, frames, formats, rate)");
    }
  }

  void EndSection() {
    if (!open_) return;
    open_ = false;
    if (sectionFailed_) return;
    // Only the first missing field is reported; seen_ holds lower-cased names, which match these.
    for (const char* required : {"key", "limit", "formats"})
      if (seen_.count(required) == 0) return Fail(preset_.line, Quoted(preset_.name) + " has no " + required);
    // The key joins keys_ only now, so later sections are checked against kept presets alone.
    keys_.insert(preset_.key);
    file_.presets.push_back(preset_);
  }

  std::string fileName_;
  PresetFile file_;
  bool open_ = false;
  bool sectionFailed_ = false;
  DestinationPreset preset_;
  std::set<std::string> seen_;
  std::set<std::string> names_;
  std::set<std::string> keys_;
};

}  // namespace

std::string PresetError::Text() const {
  return line > 0 ? file + ", line " + std::to_string(line) + ": " + reason : file + ": " + reason;
}

PresetFile ParsePresets(std::string_view text, const std::string& fileName) { return PresetParser(fileName).Parse(text); }

PresetFile ReadPresetFile(const std::string& path) {
  PresetFile file;
  // Each failure returns the file with its one line-0 error and no presets.
  const auto fail = [&](const std::string& reason) {
    file.errors.push_back(PresetError{path, 0, reason});
    return file;
  };
  std::error_code error;
  // The error_code overloads report filesystem failures instead of throwing; a failed check reads
  // as not a file.
  if (!std::filesystem::is_regular_file(path, error)) return fail("is not a file");
  // A presets file is a few dozen lines; anything far larger is not one.
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  // When file_size fails, error is set and the returned size is not used.
  if (error || bytes > kMostFileBytes) return fail("is larger than 1 MB, too large for a presets file");
  std::ifstream in(path, std::ios::binary);
  // Reading in binary keeps '\r', which Parse strips from each line; a short read fails the stream
  // and gives "cannot be read".
  std::string text(static_cast<std::size_t>(bytes), '\0');
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) return fail("cannot be read");
  return ParsePresets(text, path);
}

// Errors in the built-in text are dropped here; only its presets are returned.
std::vector<DestinationPreset> BuiltInPresets() { return ParsePresets(BuiltInPresetText(), "built-in presets").presets; }

std::vector<DestinationPreset> MergePresets(const std::vector<DestinationPreset>& base,
                                            const std::vector<DestinationPreset>& extra, const std::string& extraFile,
                                            std::vector<PresetError>& errors) {
  std::vector<DestinationPreset> merged = base;
  // none is past any index merged can reach, because merged grows only by extra's presets.
  const std::size_t none = merged.size() + extra.size();
  for (const DestinationPreset& preset : extra) {
    std::size_t byName = none, byKey = none;
    // When several presets match, the last index wins; an empty key, as Custom size has, never
    // matches by key.
    for (std::size_t i = 0; i < merged.size(); ++i) {
      if (merged[i].name == preset.name) byName = i;
      if (!preset.key.empty() && merged[i].key == preset.key) byKey = i;
    }
    if (byName != none && byKey != none && byName != byKey) {
      errors.push_back(PresetError{extraFile, preset.line,
                                   "\"" + preset.name + "\" has the name of one preset and the key of \"" +
                                       merged[byKey].name + "\"; a preset takes the place of one only"});
      continue;
    }
    // The name's match is used when both are found at the same index or only the name matches; a
    // replacement keeps base's position.
    const std::size_t place = byName != none ? byName : byKey;
    if (place != none) merged[place] = preset;
    else merged.push_back(preset);
  }
  return merged;
}

PresetFile LoadDestinationPresets(const std::string& userFile) {
  PresetFile result;
  result.presets = BuiltInPresets();
  // Having no file of one's own is the usual case, not an error.
  std::error_code error;
  // An error from exists also counts as having no file.
  if (userFile.empty() || !std::filesystem::exists(userFile, error)) return result;
  PresetFile user = ReadPresetFile(userFile);
  // The user file's own errors come first, then any that MergePresets appends.
  result.errors = std::move(user.errors);
  result.presets = MergePresets(result.presets, user.presets, userFile, result.errors);
  return result;
}

const DestinationPreset* FindPreset(const std::vector<DestinationPreset>& presets, std::string_view nameOrKey) {
  // Keys are matched exactly and before any name, so one preset's key wins over another preset's
  // name.
  for (const DestinationPreset& preset : presets)
    if (!preset.key.empty() && preset.key == nameOrKey) return &preset;
  const std::string wanted = Lower(nameOrKey);
  for (const DestinationPreset& preset : presets)
    if (Lower(preset.name) == wanted) return &preset;
  return nullptr;
}

DestinationPreset CustomSizePreset(std::uint64_t maxBytes, std::vector<AnimatedFormat> formats, double imagesPerSecond) {
  if (maxBytes == 0) throw std::invalid_argument("a size limit of 0 bytes");
  if (formats.empty()) throw std::invalid_argument("a size limit without a format");
  // Written as a negation so that a NaN rate, which fails both comparisons, is refused too.
  if (!(imagesPerSecond >= kLeastPresetRate && imagesPerSecond <= kMostPresetRate))
    throw std::invalid_argument("a rate outside 0.1 to 50 images per second");
  DestinationPreset preset;
  // The key stays empty and the picture and frame limits stay 0, so this preset never matches by
  // key and limits only the bytes.
  preset.name = std::string(kCustomSizeName);
  preset.maxBytes = maxBytes;
  preset.formats = std::move(formats);
  preset.imagesPerSecond = imagesPerSecond;
  return preset;
}

std::string ByteSizeText(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  std::uint64_t scale = 1000;
  int unit = 0;
  // scale grows by 1000 while the value in it is 1000 or more, stopping at EB. Example: for 1 234
  // 567 bytes, 1234 >= 1000 makes scale 1 000 000 (MB), and 1 then stops the loop.
  while (bytes / scale >= 1000 && unit < 5) {
    scale *= 1000;
    ++unit;
  }
  // Tenths of the unit, rounded down.
  const std::uint64_t tenths = bytes / (scale / 10);
  // Continuing the example, tenths = 1234567 / 100000 = 12, shown as "1.2 MB".
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[unit];
}

}  // namespace output
