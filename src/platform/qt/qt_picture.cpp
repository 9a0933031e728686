/*
 * Converts between the engine's Picture and QImage. AsQImage wraps a Picture's own bytes with the
 * matching format and colour table, without copying. FromQImage converts any QImage to RGB32 and
 * copies it row by row into a new 32-bit Picture.
 */
#include "platform/qt/qt_picture.h"

#include <cstring>

namespace platform {
namespace {

QImage::Format FormatFor(int depth) {
  switch (depth) {
    case 8:
      return QImage::Format_Indexed8;
    case 24:
      return QImage::Format_BGR888;
    default:
      // RGB32 ignores the fourth byte, so the 0 that setPixel writes there does not make the pixel
      // transparent.
      return QImage::Format_RGB32;
  }
}

void SetColourTable(QImage& image, const Picture& picture) {
  if (picture.depth() != 8) return;
  QList<QRgb> table;
  table.reserve(static_cast<qsizetype>(picture.colorTable().size()));
  for (const Rgb& c : picture.colorTable()) table.push_back(qRgb(c.r, c.g, c.b));
  image.setColorTable(table);
}

}  // namespace

QImage AsQImage(Picture& picture) {
  if (picture.empty()) return QImage();
  // The stride is passed so Qt steps over each row's padding; with a non-const buffer, drawing
  // into the QImage changes the Picture itself.
  QImage image(picture.bits(), picture.width(), picture.height(), picture.stride(), FormatFor(picture.depth()));
  SetColourTable(image, picture);
  return image;
}

QImage AsQImage(const Picture& picture) {
  if (picture.empty()) return QImage();
  // Given const bits, QImage treats the memory as read-only and copies it before any write.
  QImage image(picture.bits(), picture.width(), picture.height(), picture.stride(), FormatFor(picture.depth()));
  SetColourTable(image, picture);
  return image;
}

Picture FromQImage(const QImage& image) {
  // A null QImage converts to a null one of width and height 0, which gives an empty 0 x 0
  // Picture.
  const QImage source = image.convertToFormat(QImage::Format_RGB32);
  Picture picture(source.width(), source.height(), 32);
  for (int y = 0; y < source.height(); ++y) {
    std::memcpy(picture.row(y), source.constScanLine(y), static_cast<std::size_t>(source.width()) * 4);
  }
  return picture;
}

}  // namespace platform
