/*
 * Applies the application look and checks that Qt logs no style sheet, resource or image warning
 * while widgets that use it are shown and painted, and that the arrow and check pictures it names
 * load from resources. It also checks that MakeButtonStrip lays four distinct opaque states side
 * by side, scaled by the device pixel ratio, and returns a null image for a default ButtonArt.
 */
#include "controls/look.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include "controls/button_art.h"
#include "qt_test_app.h"

namespace {

// Non-null only while the test's handler is installed; Capture ignores messages otherwise.
QStringList* captured = nullptr;

// Keeps the warnings about style sheets and the pictures they name.
void Capture(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (!captured || type == QtDebugMsg || type == QtInfoMsg) return;
  // Static so the pattern is compiled once. It matches case-insensitively on style sheet wording,
  // the :/look resource prefix, the file engine or images.
  static const QRegularExpression aboutLook(QStringLiteral("style ?sheet|:/look|QFSFileEngine|image"),
                                            QRegularExpression::CaseInsensitiveOption);
  if (aboutLook.match(message).hasMatch()) captured->push_back(message);
}

TEST(Look, StyleSheetParsesAndItsPicturesAreThere) {
  QStringList messages;
  captured = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(Capture);
  controls::look::ApplyApplicationLook(testqt::App());
  {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QSpinBox);
    layout->addWidget(new QComboBox);
    auto* check = new QCheckBox(QStringLiteral("check"));
    check->setChecked(true);
    layout->addWidget(check);
    layout->addWidget(new QRadioButton(QStringLiteral("radio")));
    window.show();
    window.grab();
  }
  qInstallMessageHandler(previous);
  captured = nullptr;
  // Clears the application-wide style sheet so later tests in the same application start from the
  // default look.
  testqt::App().setStyleSheet(QString());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
  for (const char* picture : {":/look/arrow-up.png", ":/look/arrow-down.png", ":/look/check.png"}) {
    EXPECT_FALSE(QImage(QString::fromLatin1(picture)).isNull()) << picture;
  }
}

TEST(ButtonArt, StripHasFourOpaqueStatesOfTheAskedSize) {
  testqt::App();
  controls::ButtonArt art;
  art.size = QSize(38, 32);
  art.glyph = controls::Glyph::Play;
  art.background = QColor(239, 239, 239);
  for (qreal ratio : {1.0, 2.0}) {
    const QImage strip = controls::MakeButtonStrip(art, ratio);
    // 38 x 32 at ratio 2 gives 304 x 64 device pixels: four states of 76.
    EXPECT_EQ(strip.size(), QSize(qRound(38 * 4 * ratio), qRound(32 * ratio)));
    EXPECT_EQ(strip.devicePixelRatio(), ratio);
    EXPECT_FALSE(strip.hasAlphaChannel());
    // The four states differ from each other.
    const int width = strip.width() / 4;
    // Compares every pair of the four states, six comparisons in all.
    for (int a = 0; a < 4; ++a) {
      for (int b = a + 1; b < 4; ++b) {
        EXPECT_NE(strip.copy(a * width, 0, width, strip.height()), strip.copy(b * width, 0, width, strip.height()))
            << "states " << a << " and " << b;
      }
    }
  }
  EXPECT_TRUE(controls::MakeButtonStrip(controls::ButtonArt{}).isNull());
}

}  // namespace
