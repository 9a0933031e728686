#include "cli/json_text.h"

#include <cstdint>
#include <cstdio>

namespace cli {
namespace {

// The length of the UTF-8 character at text[at], or 0 when the bytes there are not one.
std::size_t CharacterLength(const std::string& text, std::size_t at) {
  // Each byte is read as unsigned so that comparisons with 0x80 and above work when char is
  // signed.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t first = byte(at);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;   // below: an overlong form
    if (first == 0xED) high = 0x9F;  // above: a surrogate
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;   // below: an overlong form
    if (first == 0xF4) high = 0x8F;  // above: past U+10FFFF
  } else {
    return 0;  // a continuation byte, C0, C1 or F5 to FF: never the start of a character
  }
  // A sequence cut short by the end of the text is rejected before any byte past size() is read.
  if (at + length > text.size()) return 0;
  // Only the second byte has the narrowed range; for example E0 80 80 fails here because 0x80 is
  // below 0xA0.
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    // Third and fourth bytes must be plain continuation bytes, 0x80 to 0xBF.
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

bool IsUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharacterLength(text, at);
    // The first bad byte decides the result; an empty text is UTF-8.
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharacterLength(text, at);
    if (length == 0) {
      out += "\\ufffd";
      ++at;
      continue;
    }
    // Well-formed characters above ASCII are copied unescaped, which JSON allows.
    if (length > 1) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    const char c = text[at++];
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string HexBytes(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    // High nibble first, so 0x61 gives "61" and 0xFF gives "ff".
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

std::string JsonPathField(const std::string& key, const std::string& path) {
  std::string out = JsonText(key);
  out.append(1, ':').append(JsonText(path));
  if (!IsUtf8(path)) out.append(1, ',').append(JsonText(key + "Bytes")).append(":\"").append(HexBytes(path)).append(1, '"');
  return out;
}

std::string JsonPathList(const std::string& key, const std::vector<std::string>& paths) {
  std::string text, hex;
  // The hex array is always built but only emitted when some path is not UTF-8, and then it holds
  // every path in the same order, so its indexes match those of the text array.
  bool exact = true;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) {
      text += ',';
      hex += ',';
    }
    text += JsonText(paths[i]);
    hex.append(1, '"').append(HexBytes(paths[i])).append(1, '"');
    exact = exact && IsUtf8(paths[i]);
  }
  std::string out = JsonText(key);
  out.append(":[").append(text).append(1, ']');
  // An empty list gives "key":[] and never a Bytes field.
  if (!exact) out.append(1, ',').append(JsonText(key + "Bytes")).append(":[").append(hex).append(1, ']');
  return out;
}

}  // namespace cli
