// Saving a window's picture for the screenshots tests (header only: the test support library
// itself links no Qt).
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace testsupport {

// Saves `widget` as <folder>/<name>.png and returns the picture read back from the file.
inline QImage SaveScreenshot(QWidget& widget, const QString& folder, const QString& name) {
  widget.ensurePolished();
  const QImage shot = widget.grab().toImage();
  const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
  EXPECT_TRUE(shot.save(file, "PNG")) << file.toStdString();
  return QImage(file);
}

}  // namespace testsupport
