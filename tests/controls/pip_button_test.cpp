/*
 * Tests the picture button. A strip image holds four equally wide states, read here as normal,
 * hover, pressed and disabled. The button sizes itself to one state, and on enter fades from
 * normal towards hover through a 10 ms timer that raises the level by 10 per tick and clamps at
 * 255; leave fades back the same way. Tests call FadeTimerTick by hand rather than waiting on the
 * timer, then check painted pixels, emitted signals, keyboard and focus handling, the focus ring
 * and accessibility.
 */
#include "controls/pip_button.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>

#include "controls/pip_image.h"
#include "qt_test_app.h"

namespace {

using controls::TPipButton;

// Indexed in strip order, matching how the tests read the states and TPipButton::StateNormal and
// StatePressed.
const QColor kStateColours[4] = {QColor(200, 40, 10), QColor(0, 160, 250), QColor(20, 220, 30), QColor(128, 128, 128)};
const QColor kLeftover(255, 0, 255);

// A strip of four solid states `stateWidth` wide, plus `extra` magenta columns at the right.
QImage Strip(int stateWidth, int height, int extra = 0) {
  // RGB32 has no alpha channel, so grabbed pixels compare by colour alone.
  QImage strip(stateWidth * 4 + extra, height, QImage::Format_RGB32);
  strip.fill(kLeftover);
  for (int state = 0; state < 4; ++state) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < stateWidth; ++x) strip.setPixelColor(state * stateWidth + x, y, kStateColours[state]);
    }
  }
  return strip;
}

bool IsSolid(const QImage& image, const QColor& colour) {
  // A null image is never solid, so a missing canvas or picture fails the check.
  if (image.isNull()) return false;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).rgb() != colour.rgb()) return false;
    }
  }
  return true;
}

// What the button shows on screen, as painted by its paint event.
QImage Painted(TPipButton& button) { return button.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Floors per channel from the normal towards the hover colour, as the blend table does; level 0
// gives the normal colour.
QColor Blended(int level) {
  auto channel = [level](int n, int h) { return n + static_cast<int>(std::floor(level * (h - n) / 256.0)); };
  const QColor& n = kStateColours[0];
  const QColor& h = kStateColours[1];
  return QColor(channel(n.red(), h.red()), channel(n.green(), h.green()), channel(n.blue(), h.blue()));
}

void Enter(QWidget& widget) {
  // sendEvent delivers synchronously, so the button's state can be checked on the next line.
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(&widget, &event);
}

void Leave(QWidget& widget) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(&widget, &event);
}

class PipButtonTest : public ::testing::Test {
 protected:
  // The button is a child of a shown 200 x 200 window so grab, focus and key events reach it; the
  // window owns and deletes it.
  void SetUp() override {
    testqt::App();
    window_ = std::make_unique<QWidget>();
    window_->resize(200, 200);
    button_ = new TPipButton(window_.get());
    window_->show();
  }
  std::unique_ptr<QWidget> window_;
  TPipButton* button_ = nullptr;
};

TEST_F(PipButtonTest, NewButtonIs105SquareWithoutAnimationAndPaintsNothing) {
  EXPECT_EQ(button_->size(), QSize(105, 105));
  EXPECT_FALSE(button_->Ani());
  EXPECT_EQ(button_->FadeLevel(), 0);
  EXPECT_FALSE(button_->FadeTimer().isActive());
  EXPECT_EQ(button_->FadeTimer().interval(), 10);
  EXPECT_TRUE(button_->Canvas().isNull());
}

TEST_F(PipButtonTest, EmptyPictureKeepsTheButtonsSizeAndAnimationSetting) {
  button_->resize(40, 30);
  button_->setPicture(QImage());
  EXPECT_EQ(button_->size(), QSize(40, 30));
  EXPECT_FALSE(button_->Ani());
  EXPECT_TRUE(button_->Canvas().isNull());
  Enter(*button_);
  // Ticking after Enter with a null picture must leave the canvas null.
  button_->FadeTimerTick();  // a fade over nothing must not fail
  EXPECT_TRUE(button_->Canvas().isNull());
}

TEST_F(PipButtonTest, StripWidthNotAMultipleOfFourUsesTheIntegerQuotient) {
  // 7*4 + 3 = 31 pixels; 31/4 = 7 per state, so the three magenta columns belong to no state.
  button_->setPicture(Strip(7, 5, 3));  // 31 pixels wide
  EXPECT_TRUE(button_->Ani());
  EXPECT_EQ(button_->StateWidth(), 7);
  EXPECT_EQ(button_->size(), QSize(7, 5));
  for (int state = 0; state < 4; ++state) {
    EXPECT_TRUE(IsSolid(button_->StateImage(state), kStateColours[state])) << "state " << state;
  }
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[0]));
  button_->setEnabled(false);
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[3])) << "the leftover columns must never show";
}

TEST_F(PipButtonTest, StripForAScaledScreenKeepsTheButtonsSizeOnScreen) {
  QImage strip = Strip(8, 6, 1);
  // 8*4 + 1 = 33 pixels gives 8 per state, which at ratio 2 is a 4 x 3 button on screen.
  strip.setDevicePixelRatio(2.0);
  button_->setPicture(strip);
  EXPECT_EQ(button_->StateWidth(), 8);
  EXPECT_EQ(button_->size(), QSize(4, 3));
  EXPECT_EQ(button_->StateImage(1).size(), QSize(8, 6));
  EXPECT_EQ(button_->StateImage(1).devicePixelRatio(), 2.0);
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[0]));
}

TEST_F(PipButtonTest, FadeInTakes26TicksAndEndsOnTheHoverState) {
  button_->setPicture(Strip(6, 4));
  Enter(*button_);
  EXPECT_TRUE(button_->FadingIn());
  EXPECT_TRUE(button_->FadeTimer().isActive());
  // Each tick paints at the level read before it, then raises the level by 10. So 25 ticks paint
  // levels 0 to 240 and end at 250, and the 26th would reach 260, clamps to 255 and stops the
  // timer.
  for (int tick = 0; tick < 25; ++tick) {
    const int level = button_->FadeLevel();
    button_->FadeTimerTick();
    ASSERT_TRUE(IsSolid(Painted(*button_), Blended(level))) << "tick " << tick << " at level " << level;
    ASSERT_TRUE(button_->FadeTimer().isActive()) << "tick " << tick;
  }
  EXPECT_EQ(button_->FadeLevel(), 250);
  button_->FadeTimerTick();
  EXPECT_FALSE(button_->FadeTimer().isActive());
  EXPECT_FALSE(button_->FadingIn());
  EXPECT_EQ(button_->FadeLevel(), 255);
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[1]));
}

TEST_F(PipButtonTest, PressDuringAFadeShowsPressedAndLeavingFadesOutFromFullLevel) {
  button_->setPicture(Strip(6, 4));
  Enter(*button_);
  for (int tick = 0; tick < 5; ++tick) button_->FadeTimerTick();
  // Five ticks of 10 from 0.
  ASSERT_EQ(button_->FadeLevel(), 50);

  // A press stops the fade, jumps the level to 255 and shows the pressed state.
  QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(button_->FadeTimer().isActive());
  EXPECT_FALSE(button_->FadingIn());
  EXPECT_FALSE(button_->FadingOut());
  EXPECT_EQ(button_->FadeLevel(), 255);
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[2]));

  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[1]));

  Leave(*button_);
  EXPECT_TRUE(button_->FadingOut());
  button_->FadeTimerTick();
  // The fade-out first paints at 255, then steps down 10 per tick: after n ticks the level is 255
  // − 10n, so the 26th tick would go below 0, clamps at 0 and stops.
  EXPECT_TRUE(IsSolid(Painted(*button_), Blended(255)));
  EXPECT_EQ(button_->FadeLevel(), 245);
  int ticks = 1;
  while (button_->FadeTimer().isActive() && ticks < 100) {
    button_->FadeTimerTick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 26);
  EXPECT_EQ(button_->FadeLevel(), 0);
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[0]));
}

TEST_F(PipButtonTest, WithoutAnimationEnterAndLeaveSwitchAtOnce) {
  button_->setPicture(Strip(6, 4));
  // With animation off, enter and leave switch states without starting the timer.
  button_->setAni(false);
  Enter(*button_);
  EXPECT_FALSE(button_->FadeTimer().isActive());
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[1]));
  Leave(*button_);
  EXPECT_FALSE(button_->FadeTimer().isActive());
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[0]));
}

TEST_F(PipButtonTest, DisabledButtonIgnoresEnterAndLeaveButStillReportsThem) {
  // Both passes reuse one button, so setPicture and setAni are reapplied each time.
  for (bool animated : {true, false}) {
    SCOPED_TRACE(animated ? "animated" : "not animated");
    button_->setPicture(Strip(6, 4));
    button_->setAni(animated);
    button_->setEnabled(false);
    QSignalSpy entered(button_, &TPipButton::OnMouseEnter);
    QSignalSpy left(button_, &TPipButton::OnMouseLeave);
    Enter(*button_);
    EXPECT_FALSE(button_->FadeTimer().isActive());
    EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[3]));
    Leave(*button_);
    EXPECT_FALSE(button_->FadeTimer().isActive());
    EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[3]));
    // Enter and leave are still signalled once each while disabled, even though the look stays
    // disabled.
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(left.count(), 1);
    button_->setEnabled(true);
    EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[0]));
  }
}

TEST_F(PipButtonTest, DisablingDuringAFadeStopsItOnTheDisabledLook) {
  button_->setPicture(Strip(6, 4));
  Enter(*button_);
  // Two ticks leave the fade mid-way, at level 20.
  button_->FadeTimerTick();
  button_->FadeTimerTick();
  button_->setEnabled(false);
  EXPECT_FALSE(button_->FadeTimer().isActive());
  EXPECT_FALSE(button_->FadingIn());
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[3]));
}

TEST_F(PipButtonTest, ClickOnlyWhenReleasedOverTheButton) {
  button_->setPicture(Strip(10, 10));
  QSignalSpy clicks(button_, &TPipButton::OnClick);
  QSignalSpy downs(button_, &TPipButton::OnMouseDown);
  QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(downs.count(), 1);
  QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(5, 5));
  // (50, 50) lies outside the 10 x 10 button, so the release gives no click. No Leave was sent, so
  // the hover look stays.
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[1]));
}

// A button that closes its window (the output window's close button) is clicked with the mouse
// on it, so it is left in its hover look; the window goes away under the mouse. When the window
// opens again the button shows its normal look, whatever the mouse did meanwhile.
TEST_F(PipButtonTest, AWindowShownAgainShowsTheNormalLook) {
  for (const bool animated : {true, false}) {
    SCOPED_TRACE(animated ? "animated" : "plain");
    button_->setPicture(Strip(10, 10));
    button_->setAni(animated);
    // UniqueConnection keeps the second pass from adding a second connection to hide.
    QObject::connect(button_, &TPipButton::OnClick, window_.get(), &QWidget::hide, Qt::UniqueConnection);
    Enter(*button_);
    // Up to 30 ticks is enough for the 26-tick fade; the plain pass starts none.
    for (int i = 0; i < 30 && button_->FadeTimer().isActive(); ++i) button_->FadeTimerTick();
    ASSERT_TRUE(IsSolid(Painted(*button_), kStateColours[1]));
    QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(window_->isVisible());
    // Ticks sent while the window is hidden must not leave a fade running or a hover level when it
    // shows again.
    for (int i = 0; i < 30 && button_->FadeTimer().isActive(); ++i) button_->FadeTimerTick();
    window_->show();
    EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[0]));
    EXPECT_EQ(button_->FadeLevel(), 0);
    EXPECT_FALSE(button_->FadeTimer().isActive());
    // The next entry fades in from the normal look again.
    Enter(*button_);
    if (animated) {
      button_->FadeTimerTick();
      // One tick after entering, the button is still between the normal and hover looks, so the
      // fade started again from normal.
      EXPECT_FALSE(IsSolid(Painted(*button_), kStateColours[1]));
    }
    Leave(*button_);
    // Leaving and draining the fade puts the next pass back at the normal look.
    for (int i = 0; i < 30 && button_->FadeTimer().isActive(); ++i) button_->FadeTimerTick();
  }
}

TEST(PipImage, ReportsEnterAndLeave) {
  testqt::App();
  controls::TPipImage image;
  QSignalSpy entered(&image, &controls::TPipImage::OnMouseEnter);
  QSignalSpy left(&image, &controls::TPipImage::OnMouseLeave);
  Enter(image);
  Leave(image);
  Enter(image);
  EXPECT_EQ(entered.count(), 2);
  // Every Enter and every Leave is signalled, so two entries and one leave give counts of 2 and 1.
  EXPECT_EQ(left.count(), 1);
}

// Gives `button` the keyboard focus inside its shown, active window.
void Focus(QWidget& window, TPipButton& button) {
  // The window is activated both by request and directly on the application, so keyboard focus can
  // land in it before setFocus.
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  button.setFocus(Qt::TabFocusReason);
}

TEST_F(PipButtonTest, TabReachesTheButtonButAClickLeavesTheFocusWhereItWas) {
  // TabFocus means Tab reaches the button but a mouse click does not take focus.
  EXPECT_EQ(button_->focusPolicy(), Qt::TabFocus);
  // Parented to the window, which deletes it.
  auto* second = new TPipButton(window_.get());
  second->show();
  Focus(*window_, *button_);
  ASSERT_TRUE(button_->hasFocus());
  QTest::keyClick(button_, Qt::Key_Tab);
  EXPECT_TRUE(second->hasFocus()) << "Tab moves on to the next button";
  QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(second->hasFocus()) << "a click must not take the focus";
}

TEST_F(PipButtonTest, SpaceAndEnterClickTheFocusedButtonOnce) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool enabled;
    int clicks;
  };
  const Case cases[] = {
      {"Space", Qt::Key_Space, Qt::NoModifier, true, 1},
      {"Return", Qt::Key_Return, Qt::NoModifier, true, 1},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, 1},
      {"Ctrl+Return is a window shortcut", Qt::Key_Return, Qt::ControlModifier, true, 0},
      {"Shift+Space", Qt::Key_Space, Qt::ShiftModifier, true, 0},
      {"a letter", Qt::Key_A, Qt::NoModifier, true, 0},
      {"Space on a disabled button", Qt::Key_Space, Qt::NoModifier, false, 0},
      {"Return on a disabled button", Qt::Key_Return, Qt::NoModifier, false, 0},
  };
  button_->setPicture(Strip(6, 4));
  for (const Case& c : cases) {
    // The button is re-enabled before focusing because a disabled widget cannot take focus. Only
    // then does it get the case's enabled state.
    button_->setEnabled(true);
    Focus(*window_, *button_);
    ASSERT_TRUE(button_->hasFocus()) << c.name;
    button_->setEnabled(c.enabled);
    // A fresh spy per case counts that case's clicks alone.
    QSignalSpy clicked(button_, &TPipButton::OnClick);
    QTest::keyClick(button_, c.key, c.modifiers);
    EXPECT_EQ(clicked.count(), c.clicks) << c.name;
  }
}

TEST_F(PipButtonTest, SpaceShowsThePressedLookUntilItIsLetGo) {
  button_->setPicture(Strip(6, 4));
  Focus(*window_, *button_);
  QSignalSpy clicked(button_, &TPipButton::OnClick);
  QTest::keyPress(button_, Qt::Key_Space);
  // Space down shows the pressed state on the canvas; the click comes only when Space is released.
  EXPECT_TRUE(IsSolid(button_->Canvas(), kStateColours[TPipButton::StatePressed]));
  EXPECT_EQ(clicked.count(), 0) << "Space clicks when it comes up";
  QTest::keyRelease(button_, Qt::Key_Space);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_TRUE(IsSolid(button_->Canvas(), kStateColours[TPipButton::StateNormal]));

  // Space held while the focus moves away clicks nothing.
  auto* other = new TPipButton(window_.get());
  other->show();
  QTest::keyPress(button_, Qt::Key_Space);
  // Focus moves away while Space is held, so the release clicks nothing and the look returns to
  // normal.
  other->setFocus(Qt::TabFocusReason);
  QTest::keyRelease(button_, Qt::Key_Space);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_TRUE(IsSolid(button_->Canvas(), kStateColours[TPipButton::StateNormal]));
}

TEST_F(PipButtonTest, TheFocusedButtonShowsARingInsideItsEdge) {
  button_->setPicture(Strip(20, 16));
  // The window takes focus first so the plain painting has no ring to compare against.
  window_->setFocus();
  const QImage plain = Painted(*button_);
  ASSERT_TRUE(IsSolid(plain, kStateColours[0]));
  Focus(*window_, *button_);
  ASSERT_TRUE(button_->hasFocus());
  const QImage ringed = Painted(*button_);
  // On a 20 x 16 button, points 2 pixels in from the top and left edges lie on the ring, while the
  // centre (10, 8) and the corner (0, 0) keep the state's colour.
  EXPECT_NE(ringed.pixelColor(10, 2).rgb(), kStateColours[0].rgb()) << "the ring crosses the top edge";
  EXPECT_NE(ringed.pixelColor(2, 8).rgb(), kStateColours[0].rgb()) << "the ring crosses the left edge";
  EXPECT_EQ(ringed.pixelColor(10, 8).rgb(), kStateColours[0].rgb()) << "the face stays as drawn";
  EXPECT_EQ(ringed.pixelColor(0, 0).rgb(), kStateColours[0].rgb()) << "the outermost corner stays as drawn";
  window_->setFocus();
  EXPECT_TRUE(IsSolid(Painted(*button_), kStateColours[0])) << "the ring goes with the focus";
}

// A screen reader sees a Button role with the given name and a press action that emits OnClick
// once, and nothing once the button is disabled.
TEST_F(PipButtonTest, AScreenReaderSeesAPushButtonThatItsPressActionClicks) {
  button_->setAccessibleName(QStringLiteral("Load Video"));
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button_);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::Button);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Load Video"));
  QAccessibleActionInterface* actions = face->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  QSignalSpy clicked(button_, &TPipButton::OnClick);
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicked.count(), 1);
  button_->setEnabled(false);
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicked.count(), 1) << "a disabled button is not pressed";
}

}  // namespace
