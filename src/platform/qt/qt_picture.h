// The window side of the engine's Picture: a QImage over the same memory.
#pragma once

#include <QImage>

#include "platform/picture.h"

namespace platform {

// A QImage that shares `picture`'s pixel memory (no copy): Format_Indexed8 with the
// colour table, Format_BGR888 or Format_RGB32. Valid only while `picture` lives and is
// not reallocated; call .copy() to keep it longer.
QImage AsQImage(Picture& picture);
QImage AsQImage(const Picture& picture);

// A deep copy of a QImage into a 32-bit Picture.
Picture FromQImage(const QImage& image);

}  // namespace platform
