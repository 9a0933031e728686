/*
 * Paints the program's pictures in code instead of loading them from files: the main window's
 * background, the seek bar pieces, the range handle, the selection bar, the no-effect icon, the
 * splash and the about box's background. Each public function builds a new QImage and returns it,
 * so no state is shared between calls. The private helpers Panel, FilmMotif and AccentBand draw
 * the pieces that more than one picture uses. The main background places its panels and bands at
 * the layout constants it shares with the window, so moving a control there means moving its
 * rectangle here too.
 */
#include "app/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "brand/program_picture.h"
#include "controls/button_art.h"
#include "controls/look.h"

namespace app::artwork {
namespace look = controls::look;

namespace {

void Panel(QPainter& painter, const QRect& rect, const QString& caption = {}) {
  painter.setPen(QPen(look::kGroupBorder, 1));
  painter.setBrush(look::kGroupBox);
  // Pulling the edges in by half a pixel puts the 1-pixel pen on pixel centres, so the border
  // stays crisp and inside the rectangle.
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  if (caption.isEmpty()) return;
  painter.setFont(look::SansPixels(12, true));
  painter.setPen(look::kInfoText);
  // The caption sits in an 18-pixel strip at the panel's top, inset 12 pixels on each side.
  painter.drawText(QRect(rect.left() + 12, rect.top() + 5, rect.width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   caption);
}

// A small strip of film frames, each holding a ball further along its bounce: the
// animated-GIF motif of the splash and the about box.
void FilmMotif(QPainter& painter, const QRectF& area, const QColor& frameColour, const QColor& ballColour) {
  const int frames = 4;
  const double gap = area.width() * 0.04;
  const double frameWidth = (area.width() - gap * (frames - 1)) / frames;
  for (int i = 0; i < frames; ++i) {
    const QRectF frame(area.left() + i * (frameWidth + gap), area.top(), frameWidth, area.height());
    painter.setPen(QPen(frameColour, 1.5));
    painter.setBrush(QColor(255, 255, 255, 38));
    painter.drawRoundedRect(frame, 3, 3);
    // With four frames, t is 0, 1/3, 2/3 and 1, and 4t(1-t) is 0, 0.89, 0.89 and 0, so the ball
    // rises in the middle frames and lands again in the last.
    const double t = i / double(frames - 1);
    const double bounce = 4.0 * t * (1.0 - t);  // up and down again across the strip
    const double radius = frame.height() * 0.14;
    // For the splash's 132 x 48 area: the gap is 5.28, each frame is 29.04 wide, the radius is
    // 6.72, and the full lift is 48 - 13.44 - 10 = 24.56, so the middle balls sit about 21.8
    // pixels above the lowest ones.
    const QPointF centre(frame.left() + frame.width() * (0.25 + 0.5 * t),
                         frame.bottom() - radius - 4 - bounce * (frame.height() - 2 * radius - 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ballColour);
    painter.drawEllipse(centre, radius, radius);
  }
}

// An opaque picture of `width` x `height` window pixels at `ratio` device pixels each.
void AccentBand(QPainter& painter, const QRectF& rect) {
  // The gradient runs diagonally from a slightly lightened accent at the top left to the dark
  // accent at the bottom right.
  QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
  gradient.setColorAt(0.0, look::Mix(look::kAccent, QColor(255, 255, 255), 0.08));
  gradient.setColorAt(1.0, look::kAccentDark);
  painter.fillRect(rect, gradient);
}

}  // namespace

QImage MainBackground(const QString& productName, qreal devicePixelRatio) {
  QImage image = look::Canvas(kMainWidth, kMainHeight, devicePixelRatio);
  image.fill(look::kWindowBody);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  // Title band with the product's mark and name.
  painter.fillRect(QRect(0, 0, kMainWidth, kTitleBandHeight), look::kTitleBand);
  painter.setPen(QPen(look::kGroupBorder, 1));
  painter.drawLine(QPointF(0, kTitleBandHeight - 0.5), QPointF(kMainWidth, kTitleBandHeight - 0.5));
  painter.drawImage(QRect(12, 8, 24, 24), ProgramIcon());
  painter.setFont(look::SansPixels(16, true));
  painter.setPen(look::kInfoText);
  const QRect nameBox(44, 0, 400, kTitleBandHeight);
  QRect used;
  // `used` receives the box the name actually took, so the tagline below starts 10 pixels after
  // the name, however long it is.
  painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, productName, &used);
  painter.setFont(look::SansPixels(12));
  painter.setPen(look::kCaptionText);
  painter.drawText(QRect(used.right() + 10, 1, 300, kTitleBandHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Video to GIF converter"));

  Panel(painter, kVideoGroup);
  Panel(painter, kClipInfoGroup, QStringLiteral("Clip Information"));
  Panel(painter, kOutputGroup);
  Panel(painter, kEffectGroup);

  // The dark frame of the preview.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QColor(46, 48, 54));
  painter.setBrush(Qt::black);
  painter.drawRect(kPreviewFrame.adjusted(0, 0, -1, -1));

  // Status band.
  painter.fillRect(QRect(0, kStatusBandTop, kMainWidth, kMainHeight - kStatusBandTop), look::kTitleBand);
  painter.setPen(look::kGroupBorder);
  painter.drawLine(0, kStatusBandTop, kMainWidth, kStatusBandTop);

  // The outline follows the window's rounded corners.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(look::kOutline, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(0.5, 0.5, kMainWidth - 1, kMainHeight - 1), 4.5, 4.5);
  return image;
}

QImage SeekBarEmpty() {
  QImage image(219, 15, QImage::Format_RGB32);
  image.fill(look::kGroupBox);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(196, 199, 205), 1));
  painter.setBrush(QColor(222, 224, 228));
  // The track is 218 wide and covers rows 4.5 to 10.5, inside the 219-pixel image.
  painter.drawRoundedRect(QRectF(0.5, 4.5, 218, 6), 3, 3);
  // Ticks at every tenth of the bar.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QColor(186, 189, 196));
  for (int i = 1; i < 10; ++i) {
    // Integer division places the nine ticks at x = 21, 43, ... 196, leaving none at the two ends.
    const int x = i * 218 / 10;
    painter.drawLine(x, 12, x, 14);
  }
  return image;
}

QImage SeekBarFilled() {
  QImage image(1, 15, QImage::Format_RGB32);
  image.fill(look::kGroupBox);
  // Rows 5 and 10 take the dark accent as edges and rows 6 to 9 the accent, so this one column
  // lines up with the track of SeekBarEmpty.
  for (int y = 5; y <= 10; ++y) image.setPixelColor(0, y, y == 5 || y == 10 ? look::kAccentDark : look::kAccent);
  return image;
}

QImage RangeHandle() {
  QImage image(11, 18, QImage::Format_RGB32);
  image.fill(look::kGroupBox);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // A five-sided shape: a square top that narrows to a tip at (5.5, 16.5), with two grip lines
  // drawn inside it below.
  path.moveTo(1, 1.5);
  path.lineTo(10, 1.5);
  path.lineTo(10, 11);
  path.lineTo(5.5, 16.5);
  path.lineTo(1, 11);
  path.closeSubpath();
  painter.setPen(QPen(look::kAccentDark, 1));
  painter.setBrush(QColor(255, 255, 255));
  painter.drawPath(path);
  painter.setPen(QPen(look::kAccent, 1));
  painter.drawLine(QPointF(4, 5), QPointF(4, 10));
  painter.drawLine(QPointF(7, 5), QPointF(7, 10));
  return image;
}

QImage SelectionBar() {
  QImage image(195, 4, QImage::Format_RGB32);
  image.fill(look::kAccent);
  return image;
}

QImage NoEffectIcon() {
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(QColor(255, 255, 255));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 40);
  sky.setColorAt(0, QColor(120, 186, 255));
  sky.setColorAt(1, QColor(206, 232, 255));
  painter.fillRect(image.rect(), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 200, 60));
  painter.drawEllipse(QPointF(28, 12), 6, 6);
  painter.setBrush(QColor(76, 160, 90));
  QPainterPath hill;
  hill.moveTo(0, 40);
  hill.lineTo(0, 28);
  hill.cubicTo(12, 18, 24, 34, 40, 24);
  hill.lineTo(40, 40);
  painter.drawPath(hill);
  // The painter must be ended before the image is scaled, so that all of its drawing is in the
  // image that is copied.
  painter.end();
  // Drawing at 40 x 40 and scaling down smoothly to 20 x 20 softens the edges of the sun and the
  // hill.
  return image.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage SplashPicture(const QString& productName, qreal devicePixelRatio) {
  QImage image = look::Canvas(420, 160, devicePixelRatio);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The band covers the whole 420 x 160 picture, so no fill is needed before it.
  AccentBand(painter, QRectF(0, 0, 420, 160));
  FilmMotif(painter, QRectF(266, 34, 132, 48), QColor(255, 255, 255, 200), QColor(255, 210, 80));
  painter.setPen(QColor(255, 255, 255));
  painter.setFont(look::SansPixels(36, true));
  painter.drawText(QRect(24, 22, 260, 60), Qt::AlignLeft | Qt::AlignVCenter, productName);
  painter.setFont(look::SansPixels(13));
  painter.setPen(QColor(255, 255, 255, 220));
  painter.drawText(QRect(26, 84, 380, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Turn any stretch of video into an animated GIF"));
  painter.setFont(look::SansPixels(11));
  painter.setPen(QColor(255, 255, 255, 170));
  painter.drawText(QRect(26, 126, 380, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Starting\u2026"));
  painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(0.5, 0.5, 419, 159), 4.5, 4.5);
  return image;
}

QImage AboutBackground(const QString& productName, qreal devicePixelRatio) {
  QImage image = look::Canvas(431, 267, devicePixelRatio);
  image.fill(look::kWindowBody);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The band covers only the top 128 rows. Tabout_form samples this gradient at its close button's
  // centre to colour that button's strip, so changing the band's colours or size changes the
  // button too.
  AccentBand(painter, QRectF(0, 0, 431, 128));
  FilmMotif(painter, QRectF(262, 46, 144, 46), QColor(255, 255, 255, 200), QColor(255, 210, 80));
  painter.setPen(QColor(255, 255, 255));
  painter.setFont(look::SansPixels(30, true));
  painter.drawText(QRect(26, 34, 240, 44), Qt::AlignLeft | Qt::AlignVCenter, productName);
  painter.setFont(look::SansPixels(13));
  painter.setPen(QColor(255, 255, 255, 220));
  painter.drawText(QRect(28, 78, 240, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Video to GIF converter"));
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(look::kGroupBorder);
  // A divider above the footer line, 24 pixels in from each side of the 431-pixel box.
  painter.drawLine(24, 226, 406, 226);
  painter.setPen(look::kCaptionText);
  painter.setFont(look::SansPixels(11));
  painter.drawText(QRect(24, 232, 383, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Animated GIF, still pictures and TV Wall from your videos."));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(look::kOutline, 1));
  painter.setBrush(Qt::NoBrush);
  // The about box's outline starts one pixel in from its top left corner.
  painter.drawRoundedRect(QRectF(1.5, 1.5, 429, 265), 4.5, 4.5);
  return image;
}

// A 64-pixel picture at ratio 1.0; MainBackground draws it into a 24 x 24 box in the title band.
QImage ProgramIcon() { return brand::ProgramPicture(64, 1.0); }

}  // namespace app::artwork
