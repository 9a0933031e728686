/*
 * Checks the about box as the user meets it: its fixed size, frameless window and the label texts,
 * then the home page label that opens its own text as a link when clicked, and the close button in
 * the top right corner, whose resting image must match the background band behind it so that it
 * shows no square edge. Each test makes its own form after testqt::App.
 */
#include "app/about_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <cstdlib>

#include "app/build_settings.h"
#include "controls/pip_button.h"
#include "controls/pip_image.h"
#include "qt_test_app.h"
#include "recording_shell.h"

namespace {

TEST(AboutForm, ShowsTheHomePageLinkAndOpensIt) {
  testqt::App();
  // The recording shell collects the links the form asks to open, so the click's effect is read
  // from shell.opened.
  testqt::RecordingShell shell;
  app::Tabout_form about;
  about.show();
  EXPECT_EQ(about.size(), QSize(431, 267));
  EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(about.Label4->text(), QStringLiteral("Learn more information please visit"));
  EXPECT_EQ(about.Label2->text(), QString::fromUtf8(app::build::kHomePage));
  EXPECT_EQ(about.Label2->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(about.Label6->text(), QStringLiteral("1.1"));
  // isVisibleTo asks about the label relative to the form, so it holds whether or not the form is
  // on screen.
  EXPECT_FALSE(about.Label6->isVisibleTo(&about));
  EXPECT_GT(about.Label2->y(), about.Label4->y());

  QTest::mouseClick(about.Label2, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0], QUrl(about.Label2->text()));
}

TEST(AboutForm, CloseButtonInTheTopRightCornerClosesTheBox) {
  testqt::App();
  app::Tabout_form about;
  about.show();
  const QRect corner = about.sys_max->geometry();
  // Right of the middle and within 20 pixels of the top is what counts as the top right corner
  // here.
  EXPECT_GT(corner.left(), about.width() / 2);
  EXPECT_LT(corner.top(), 20);
  QTest::mouseClick(about.sys_max, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_FALSE(about.isVisible());
}

TEST(AboutForm, CloseButtonBlendsIntoTheBandBehindIt) {
  testqt::App();
  app::Tabout_form about;
  const QImage band = about.Image1->pixmap().toImage();
  const QImage normal = about.sys_max->StateImage(controls::TPipButton::StateNormal);
  ASSERT_FALSE(band.isNull());
  ASSERT_FALSE(normal.isNull());
  // The band image may hold more pixels than the widget's units, so the button's position is
  // scaled by the ratio before the corner's image offset is added: ratio 2, button at (400, 5) and
  // corner (0, 0) read band pixel (800, 10).
  const qreal ratio = band.devicePixelRatio();
  const QPoint at = about.sys_max->pos();
  // The four corners of the button's resting look against the background at the same spot.
  const QPoint corners[] = {{0, 0}, {normal.width() - 1, 0}, {0, normal.height() - 1},
                            {normal.width() - 1, normal.height() - 1}};
  for (const QPoint& corner : corners) {
    const QColor face = normal.pixelColor(corner);
    const QColor behind = band.pixelColor(((QPointF(at) * ratio) + QPointF(corner)).toPoint());
    // Each colour channel may differ by at most 4 of 255.
    EXPECT_LE(std::abs(face.red() - behind.red()), 4) << corner.x() << "," << corner.y();
    EXPECT_LE(std::abs(face.green() - behind.green()), 4) << corner.x() << "," << corner.y();
    EXPECT_LE(std::abs(face.blue() - behind.blue()), 4) << corner.x() << "," << corner.y();
  }
}

}  // namespace
