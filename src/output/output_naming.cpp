#include "output/output_naming.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "output/choices.h"
#include "output/tv_wall.h"

namespace output {

std::string ExtensionFor(OutputFormat format) { return std::string(FormatRow(format).extension); }

std::string OutputBaseName(const std::string& videoPath) {
  const std::size_t slash = videoPath.find_last_of('/');
  std::string name = slash == std::string::npos ? videoPath : videoPath.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FolderPrefix(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + '/';
}

std::string PaddedNumber(std::int64_t number, std::int64_t total) {
  const std::size_t width = std::to_string(total).size();
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string OutputFileName(const std::string& folderPrefix, const std::string& base, const std::string& ext,
                           bool numbered, std::int64_t number, std::int64_t total) {
  std::string name = folderPrefix + base;
  if (numbered) name += PaddedNumber(number, total);
  return name + "." + ext;
}

std::string NameLengthProblem(const std::string& folderPrefix, const std::string& base, const std::string& ext,
                              bool numbered, std::int64_t total) {
  const std::string path = OutputFileName(folderPrefix, base, ext, numbered, 0, total);
  const std::size_t length = path.size() - folderPrefix.size();
  // The folder's own limit where it says one (most file systems: 255 bytes).
  const long limit = ::pathconf(folderPrefix.empty() ? "." : folderPrefix.c_str(), _PC_NAME_MAX);
  const std::size_t most = limit > 0 ? static_cast<std::size_t>(limit) : 255;
  if (length <= most) return {};
  return path + ": " + std::strerror(ENAMETOOLONG) + " (" + std::to_string(length) +
         " bytes; the folder takes names of at most " + std::to_string(most) + ")";
}

std::string OverwriteQuestion(const std::string& path, bool* cut) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Counted in characters, not bytes, so a UTF-8 name is never cut inside a character.
  std::size_t characters = 0;
  std::size_t end = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (characters == 40) {
      end = i;
      break;
    }
    ++characters;
  }
  const bool tooLong = end < name.size();
  if (tooLong) name = name.substr(0, end) + "...";
  if (cut != nullptr) *cut = tooLong;
  return name + "\r" + "already exist,overwrite currently file?";
}

std::optional<double> ParseDecimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // The delay field accepts only digits and full stops; strtod alone would also take signs,
  // exponents, hexadecimal, "inf", "nan" and leading blanks.
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c != '.') return std::nullopt;
  }
  if (!digit) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
  return value;
}

std::string FormatDecimal(double value) {
  if (!std::isfinite(value)) return "0";
  // 15 significant digits: the shortest form that reads back every value a user types.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  if (std::strchr(buffer, 'e') == nullptr) return buffer;
  // Very small and very large values are written out in full, never with an exponent: the
  // text goes back into the delay field, which reads only digits and full stops.
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::clamp(14 - exponent, 0, 340);
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

GifDelay ReadDelay(const std::string& text) {
  GifDelay delay;
  delay.Seconds = ParseDecimal(text).value_or(0.1);
  delay.Hundredths =
      static_cast<std::uint32_t>(std::min<std::int64_t>(RoundClamped(delay.Seconds * 100), UINT32_MAX));
  delay.Text = FormatDecimal(delay.Seconds);
  return delay;
}

}  // namespace output
