#include "app/range_math.h"

#include <algorithm>
#include <limits>

#include "output/clip_facts.h"
#include "platform/timing.h"

namespace app::range {

using platform::RoundHalfEven;

namespace {

// Qt's largest widget coordinate; a time far past the clip's end must not overflow a left edge.
constexpr double kWidgetCoordinateLimit = 16777215.0;

}  // namespace

HandleTime TimeAtHandle(int handleLeft, std::int64_t frameCount, double frameRate) {
  // The divisions happen in this order so that the roundings land where the window's own
  // arithmetic puts them: pixels per frame first, then frames, then microseconds.
  const double pixelsPerFrame = static_cast<double>(kBarLength) / static_cast<double>(frameCount);
  HandleTime result;
  result.frame = RoundHalfEven(static_cast<double>(handleLeft - kBarOrigin) / pixelsPerFrame);
  result.time = RoundHalfEven(static_cast<double>(result.frame) / frameRate * 1'000'000.0);
  return result;
}

std::int64_t FrameAtTime(std::int64_t time, double frameRate) {
  return RoundHalfEven(static_cast<double>(time) / 1'000'000.0 * frameRate);
}

HandlePlace HandleAtTime(std::int64_t time, std::int64_t frameCount, double frameRate) {
  HandlePlace result;
  result.frame = FrameAtTime(time, frameRate);
  const double pixelsPerFrame = static_cast<double>(kBarLength) / static_cast<double>(frameCount);
  const double offset = std::clamp(static_cast<double>(RoundHalfEven(static_cast<double>(result.frame) * pixelsPerFrame)),
                                   -kWidgetCoordinateLimit, kWidgetCoordinateLimit - kBarOrigin);
  result.left = static_cast<int>(offset) + kBarOrigin;
  return result;
}

std::int64_t ReleasedTime(std::int64_t time, std::int64_t duration) {
  if (time >= duration) time = duration - 1;
  if (time <= 0) time = 1;
  return time;
}

int DraggedStartLeft(int left, int dx, int endLeft) {
  left += dx;
  if (left < kBarOrigin) left = kBarOrigin;
  if (left >= endLeft) left = endLeft - 1;
  return left;
}

int DraggedEndLeft(int left, int dx, int startLeft) {
  left += dx;
  if (left > kBarEnd) left = kBarEnd;
  if (startLeft >= left) left = startLeft + 1;
  return left;
}

BarSpan SelectionBar(int startLeft, int endLeft) { return {startLeft + kHandleWidth, endLeft - startLeft}; }

int FieldNumber(const QString& text) {
  if (text.isEmpty()) return 0;
  std::int64_t value = 0;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    value = value * 10 + (c.unicode() - u'0');
    // A field holds two characters; the bound only keeps a longer text from overflowing.
    if (value > std::numeric_limits<int>::max()) return 0;
  }
  return static_cast<int>(value);
}

std::int64_t FieldsTime(int hours, int minutes, int seconds) {
  return (static_cast<std::int64_t>(hours) * 3600 + static_cast<std::int64_t>(minutes) * 60 + seconds) * 1'000'000;
}

QString ConstrainCaption(bool checked, double ratio) {
  if (!checked) return QStringLiteral("  Constrain Proportion");
  return QStringLiteral("  Constrain Proportion  ") + QString::fromStdString(output::FormatRatio(ratio)) +
         QStringLiteral(" : 1");
}

}  // namespace app::range
