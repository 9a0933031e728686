// The program's one picture: the installed icon (resources/icons/mottlecast.svg) and the
// picture drawn for the window icons and the wizard show the same tile and frames.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRectF>
#include <QXmlStreamReader>

#include <vector>

#include "brand/program_picture.h"

namespace {

struct SvgRect {
  QRectF rect;
  double opacity = 1.0;
};

std::vector<SvgRect> IconRects() {
  QFile file(QStringLiteral(MOTTLECAST_ICON_SVG));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader reader(&file);
  std::vector<SvgRect> rects;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QStringLiteral("rect")) continue;
    const QXmlStreamAttributes a = reader.attributes();
    SvgRect r;
    r.rect = QRectF(a.value(QStringLiteral("x")).toDouble(), a.value(QStringLiteral("y")).toDouble(),
                    a.value(QStringLiteral("width")).toDouble(), a.value(QStringLiteral("height")).toDouble());
    if (a.hasAttribute(QStringLiteral("fill-opacity"))) r.opacity = a.value(QStringLiteral("fill-opacity")).toDouble();
    rects.push_back(r);
  }
  return rects;
}

bool Bluish(const QColor& c) { return c.alpha() == 255 && c.blue() > c.red() + 100; }

TEST(ProgramPicture, TheDrawnPictureIsTheInstalledIcon) {
  const std::vector<SvgRect> rects = IconRects();
  ASSERT_EQ(rects.size(), 4u) << "the icon is a tile and three frames";
  const QImage picture = brand::ProgramPicture(64, 1.0);
  ASSERT_EQ(picture.size(), QSize(64, 64));

  // The tile: transparent corners outside it, the accent blue inside it.
  const QRectF tile = rects[0].rect;
  EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(picture.pixelColor(63, 63).alpha(), 0);
  EXPECT_TRUE(Bluish(picture.pixelColor(tile.center().toPoint().x(), static_cast<int>(tile.top()) + 8)));
  EXPECT_TRUE(Bluish(picture.pixelColor(tile.center().toPoint().x(), static_cast<int>(tile.bottom()) - 8)));

  // Each frame: light at its centre, the tile's blue just above and below it, and lighter
  // from frame to frame as the icon's opacities rise.
  int lastLight = -1;
  for (std::size_t i = 1; i < rects.size(); ++i) {
    const QRectF frame = rects[i].rect;
    const QColor centre = picture.pixelColor(frame.center().toPoint());
    EXPECT_GT(centre.red(), 100) << "frame " << i;  // the tile's red is below 40
    EXPECT_TRUE(Bluish(picture.pixelColor(frame.center().toPoint().x(), static_cast<int>(frame.top()) - 3)))
        << "frame " << i;
    EXPECT_TRUE(Bluish(picture.pixelColor(frame.center().toPoint().x(), static_cast<int>(frame.bottom()) + 3)))
        << "frame " << i;
    if (rects[i].opacity > rects[i - 1].opacity || i == 1) {
      EXPECT_GT(centre.red(), lastLight) << "frame " << i;
    }
    lastLight = centre.red();
  }
}

}  // namespace
