#include "overlay/caption.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <ass/ass.h>
}

namespace overlay {

namespace {

// True for well-formed UTF-8: no stray or missing continuation bytes, no overlong forms,
// no surrogates, nothing past U+10FFFF.
bool ValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

bool OnlySpace(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// libass keeps colours as 0xRRGGBBAA, AA the transparency.
std::uint32_t AssColour(platform::Rgb colour) {
  return (std::uint32_t{colour.r} << 24) | (std::uint32_t{colour.g} << 16) | (std::uint32_t{colour.b} << 8);
}

char* CopyString(const std::string& text) {
  // libass frees the strings of its styles and events with free().
  char* copy = strdup(text.c_str());
  if (!copy) throw std::bad_alloc();
  return copy;
}

// libass alignment: VALIGN_* | HALIGN_*.
int AlignmentOf(CaptionPlacement placement) {
  switch (placement) {
    case CaptionPlacement::Top: return VALIGN_TOP | HALIGN_CENTER;
    case CaptionPlacement::Bottom: return VALIGN_SUB | HALIGN_CENTER;
    case CaptionPlacement::Point: return VALIGN_CENTER | HALIGN_CENTER;
  }
  return VALIGN_SUB | HALIGN_CENTER;
}

}  // namespace

CaptionError CheckCaption(const Caption& caption) {
  if (caption.Text.empty() || OnlySpace(caption.Text)) return CaptionError::EmptyText;
  if (!ValidUtf8(caption.Text)) return CaptionError::TextNotUtf8;
  if (caption.Font.empty()) return CaptionError::NoFont;
  if (caption.Size < kMinCaptionSize || caption.Size > kMaxCaptionSize) return CaptionError::SizeOutOfRange;
  if (!(caption.Outline >= 0 && caption.Outline <= kMaxCaptionOutline)) return CaptionError::OutlineOutOfRange;
  if (caption.Margin < 0 || caption.Margin > kMaxCaptionMargin) return CaptionError::MarginOutOfRange;
  if (caption.From >= caption.To) return CaptionError::TimesOutOfOrder;
  return CaptionError::None;
}

std::string AssText(const std::string& text) {
  // A word joiner (U+2060, no width, no glyph) after a backslash keeps "\N", "\h", "\{" and
  // the like from being read as markup; braces would open and close override blocks.
  static const char kWordJoiner[] = "\xE2\x81\xA0";
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\r': break;
      case '\n': out += "\\N"; break;
      case '{': out += "\\{"; break;
      case '}': out += "\\}"; break;
      case '\\': {
        out += '\\';
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == 'N' || next == 'n' || next == 'h' || next == '{' || next == '}') out += kWordJoiner;
        break;
      }
      default: out += c; break;
    }
  }
  return out;
}

CaptionOverlay::CaptionOverlay(std::vector<Caption> captions) : captions_(std::move(captions)) {
  for (const Caption& caption : captions_) {
    if (CheckCaption(caption) != CaptionError::None) throw std::invalid_argument("a caption was refused by its checks");
  }
}

CaptionOverlay::~CaptionOverlay() = default;

void CaptionOverlay::BuildTrack(int width, int height) {
  track_ = renderer_.NewTrack();
  ASS_Track* track = track_.get();
  // Positions, sizes and outlines are in pixels of the picture drawn into.
  track->PlayResX = width;
  track->PlayResY = height;
  track->ScaledBorderAndShadow = 1;
  track->Kerning = 1;
  track->WrapStyle = 0;  // long lines break at spaces, the upper line the longer
  track->YCbCrMatrix = YCBCR_NONE;  // the colours as given, with no video colour matrix applied
  ass_track_set_feature(track, ASS_FEATURE_WHOLE_TEXT_LAYOUT, 1);
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    const Caption& caption = captions_[i];
    const int styleId = ass_alloc_style(track);
    ASS_Style& style = track->styles[styleId];
    style.Name = CopyString("Caption" + std::to_string(i));
    style.FontName = CopyString(caption.Font);
    style.FontSize = caption.Size;
    style.PrimaryColour = AssColour(caption.Colour);
    style.SecondaryColour = AssColour(caption.Colour);
    style.OutlineColour = AssColour(caption.OutlineColour);
    style.BackColour = AssColour(caption.OutlineColour);
    style.ScaleX = 1.0;
    style.ScaleY = 1.0;
    style.BorderStyle = 1;
    style.Outline = caption.Outline;
    style.Shadow = 0;
    style.Alignment = AlignmentOf(caption.Placement);
    const bool point = caption.Placement == CaptionPlacement::Point;
    style.MarginL = point ? 0 : caption.Margin;
    style.MarginR = point ? 0 : caption.Margin;
    style.MarginV = point ? 0 : caption.Margin;
    // -1: the text's own first strong character sets its direction (right to left for Hebrew
    // or Arabic), and the line is laid out as a whole.
    style.Encoding = -1;
    style.Justify = ASS_JUSTIFY_CENTER;

    const int eventId = ass_alloc_event(track);
    ASS_Event& event = track->events[eventId];
    event.ReadOrder = static_cast<int>(i);
    event.Layer = 0;
    event.Style = styleId;
    event.Start = 0;
    event.Duration = 0;  // set for each picture by Draw
    event.Name = CopyString("");
    event.Effect = CopyString("");
    const std::string position =
        point ? "{\\pos(" + std::to_string(caption.X) + "," + std::to_string(caption.Y) + ")}" : std::string();
    event.Text = CopyString(position + AssText(caption.Text));
  }
  trackWidth_ = width;
  trackHeight_ = height;
}

std::optional<Box> CaptionOverlay::Draw(platform::Picture& picture, platform::Microseconds time) {
  if (picture.depth() != 24 && picture.depth() != 32) {
    throw std::invalid_argument("text is drawn into 24- or 32-bit pictures only");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  bool any = false;
  for (const Caption& caption : captions_) any = any || (caption.From <= time && time < caption.To);
  if (!any || picture.empty()) return std::nullopt;
  if (!track_ || trackWidth_ != picture.width() || trackHeight_ != picture.height()) {
    BuildTrack(picture.width(), picture.height());
  }
  // The times are decided here to the microsecond, not by libass in milliseconds: the event of
  // a caption shown now lasts from 0 to 1 and is drawn at 0, the others last nothing.
  ASS_Track* track = track_.get();
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    const bool shown = captions_[i].From <= time && time < captions_[i].To;
    track->events[i].Start = 0;
    track->events[i].Duration = shown ? 1 : 0;
  }
  return renderer_.Draw(picture, track, 0);
}

}  // namespace overlay
