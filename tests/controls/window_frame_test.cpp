/*
 * Tests two window helpers: the region RoundedOutline builds, probed point by point, and
 * TWindowDragger, driven by mouse events sent straight to a child label that covers the whole
 * window. Each dragger test calls testqt::App first, so a QApplication exists before any widget is
 * made.
 */
#include "controls/window_frame.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <memory>

#include "qt_test_app.h"

namespace {

TEST(RoundedOutline, CutsTheCornersAndKeepsTheEdges) {
  const QRegion region = controls::RoundedOutline(QRect(0, 0, 100, 60));
  struct Case {
    QPoint point;
    bool inside;
  };
  // For a 100x60 rect the far pixel is (99, 59): every corner pixel is cut, points on or just
  // inside the edges stay in, and x 100 or y 60 lie outside.
  const Case cases[] = {
      {{0, 0}, false},  {{99, 0}, false}, {{0, 59}, false}, {{99, 59}, false},  // corners cut
      {{4, 4}, true},   {{50, 0}, true},  {{0, 30}, true},  {{98, 30}, true},  {{50, 58}, true},
      {{100, 30}, false}, {{50, 60}, false},  // past the far edges
  };
  for (const Case& c : cases) {
    EXPECT_EQ(region.contains(c.point), c.inside) << c.point.x() << "," << c.point.y();
  }
  // The outline follows the rect's position: starting at x 1, column 0 falls outside and column 1
  // is the left edge.
  const QRegion shifted = controls::RoundedOutline(QRect(1, 1, 99, 59));
  EXPECT_FALSE(shifted.contains(QPoint(0, 30)));
  EXPECT_TRUE(shifted.contains(QPoint(1, 30)));
}

// The target-local point serves as both local and window position; sendEvent delivers
// synchronously, so the dragger has reacted by the time Send returns.
void Send(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
  const QPointF local = target->mapFromGlobal(global);
  QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

TEST(WindowDragger, PressOnTheBackgroundMovesTheWholeWindow) {
  testqt::App();
  QWidget window;
  window.setGeometry(200, 150, 300, 200);
  auto* background = new QLabel(&window);
  background->setGeometry(window.rect());
  new controls::TWindowDragger(background);
  window.show();
  const QPoint start = window.pos();
  const QPoint grab = background->mapToGlobal(QPoint(40, 30));

  Send(background, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
  // Where the window system moves the window itself, the mouse events that follow are its own.
  if (window.pos() == start) {
    Send(background, QEvent::MouseMove, grab + QPoint(25, -10), Qt::NoButton, Qt::LeftButton);
    Send(background, QEvent::MouseButtonRelease, grab + QPoint(25, -10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(window.pos(), start + QPoint(25, -10));
    // After the release, moving the mouse leaves the window where it is.
    Send(background, QEvent::MouseMove, grab + QPoint(80, 80), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.pos(), start + QPoint(25, -10));
  }
}

TEST(WindowDragger, OtherButtonsDoNotMoveTheWindow) {
  testqt::App();
  QWidget window;
  window.setGeometry(200, 150, 300, 200);
  auto* background = new QLabel(&window);
  background->setGeometry(window.rect());
  new controls::TWindowDragger(background);
  window.show();
  const QPoint start = window.pos();
  const QPoint grab = background->mapToGlobal(QPoint(40, 30));
  // A right-button press followed by a move with the right button held must leave the window where
  // it was.
  Send(background, QEvent::MouseButtonPress, grab, Qt::RightButton, Qt::RightButton);
  Send(background, QEvent::MouseMove, grab + QPoint(25, 25), Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(window.pos(), start);
}

}  // namespace
