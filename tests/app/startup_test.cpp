/*
 * Checks start-up and window placement. CreateWindows builds the main window, the about box, the
 * logo flash and the effect picker, all hidden. The main window holds the about box, and its
 * Effects button shows the picker. CentredOn places a window at the screen's centre using integer
 * halves, offset by the screen's own origin.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/about_form.h"
#include "app/effect_picker.h"
#include "app/logo_flash.h"
#include "app/main_form.h"
#include "app/window_placement.h"
#include "controls/pip_button.h"
#include "qt_test_app.h"

namespace {

TEST(Startup, CreatesEveryWindowHiddenAndWiresTheMainWindowToThem) {
  testqt::App();
  app::Windows windows = app::CreateWindows();
  ASSERT_TRUE(windows.Form1 && windows.about_form && windows.logo_flash);
  EXPECT_FALSE(windows.Form1->isVisible());
  EXPECT_FALSE(windows.about_form->isVisible());
  EXPECT_FALSE(windows.logo_flash->isVisible());
  EXPECT_EQ(windows.Form1->about_form, windows.about_form.get());
  EXPECT_FALSE(windows.logo_flash->Timer1->isActive());  // the fade starts only when shown
  // The effect picker: a hidden tool window of the main window, which knows it.
  ASSERT_TRUE(windows.Form3);
  EXPECT_FALSE(windows.Form3->isVisible());
  EXPECT_EQ(windows.Form3->parentWidget(), windows.Form1.get());
  EXPECT_TRUE(windows.Form3->windowFlags() & Qt::Tool);
  EXPECT_FALSE(windows.Form1->State.PickerDocked);
  // The main window's Effects button opens it.
  windows.Form1->PipButton1Click();
  EXPECT_TRUE(windows.Form3->isVisible());
  EXPECT_FALSE(windows.Form1->PipButton1->isEnabled());
}

struct CentreCase {
  QRect screen;
  QSize window;
  QPoint expected;
};

// Each half is rounded down. For example, 1366x768 with 420x160 gives 683 - 210 = 473 and 384 - 80
// = 304. For 1365x767, the halves are 682 and 383. On a screen at x 1920, that left edge is added
// to the x.
TEST(Startup, CentresByIntegerHalvesOfScreenAndWindow) {
  const CentreCase cases[] = {
      {{0, 0, 1920, 1080}, {805, 546}, {558, 267}},        // 960 - 402, 540 - 273
      {{0, 0, 1366, 768}, {420, 160}, {473, 304}},
      {{0, 0, 1365, 767}, {431, 267}, {682 - 215, 383 - 133}},
      {{1920, 0, 1280, 1024}, {431, 267}, {1920 + 640 - 215, 512 - 133}},  // a second screen
  };
  for (const CentreCase& c : cases) EXPECT_EQ(app::CentredOn(c.screen, c.window), c.expected);
}

}  // namespace
