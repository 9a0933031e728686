#include "app/logo_flash.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <string>
#include <vector>

#include "qt_test_app.h"

namespace {

using app::Tlogo_flash;

// One step of a splash run: a Timer1 tick with the opacity it set, or a Timer2 tick ("hold").
struct Step {
  bool hold;
  int opacity;
  friend bool operator==(const Step&, const Step&) = default;
};

std::string Describe(const std::vector<Step>& steps) {
  std::string text;
  for (const Step& s : steps) text += s.hold ? "hold " : std::to_string(s.opacity) + " ";
  return text;
}

// Runs the splash's timers by hand, as the event loop would, until it closes; `clickAfter`
// is the step before which a click (press and release) lands, -1 for none.
std::vector<Step> RunSplash(Tlogo_flash& splash, int clickAfter) {
  std::vector<Step> steps;
  for (int i = 0; i < 200 && !splash.Finished(); ++i) {
    if (i == clickAfter) {
      QTest::mousePress(splash.Image1, Qt::LeftButton, {}, QPoint(10, 10));
      QTest::mouseRelease(splash.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    }
    EXPECT_NE(splash.Timer1->isActive(), splash.Timer2->isActive()) << "exactly one timer runs at step " << i;
    if (splash.Timer1->isActive()) {
      splash.Timer1Timer();
      steps.push_back({false, splash.Opacity()});
    } else if (splash.Timer2->isActive()) {
      splash.Timer2Timer();
      steps.push_back({true, 0});
    } else {
      break;
    }
  }
  return steps;
}

std::vector<Step> Ramp(int from, int to, int step) {
  std::vector<Step> steps;
  for (int level = from; step > 0 ? level <= to : level >= to; level += step) steps.push_back({false, level});
  return steps;
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Step kHold{true, 0};

class LogoFlashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testqt::App();
    splash_.show();
  }
  Tlogo_flash splash_;
};

TEST_F(LogoFlashTest, StartsTransparentWithTheFadeInTimerRunning) {
  EXPECT_EQ(splash_.size(), QSize(420, 160));
  EXPECT_TRUE(splash_.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(splash_.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash_.Timer1->interval(), 30);
  EXPECT_EQ(splash_.Timer2->interval(), 2000);
  EXPECT_TRUE(splash_.Timer1->isActive());
  EXPECT_FALSE(splash_.Timer2->isActive());
  EXPECT_EQ(splash_.Level, 0);
  EXPECT_FALSE(splash_.FadingOut);
  EXPECT_EQ(splash_.Opacity(), 0);
}

TEST_F(LogoFlashTest, UndisturbedRunFadesInHoldsTwiceAndFadesOut) {
  // 18 fade-in ticks; the tick past 255 clamps and starts the hold; the first tick after
  // it clamps again (Level was left at 270) and holds a second time; 25 fade-out ticks.
  const std::vector<Step> expected =
      Join({Ramp(0, 255, 15), {{false, 255}, kHold, {false, 255}, kHold}, Ramp(245, 5, -10)});
  const std::vector<Step> steps = RunSplash(splash_, -1);
  EXPECT_EQ(steps, expected) << Describe(steps);
  EXPECT_TRUE(splash_.Finished());
  EXPECT_FALSE(splash_.isVisible());
  EXPECT_FALSE(splash_.Timer1->isActive());
  EXPECT_FALSE(splash_.Timer2->isActive());
}

TEST_F(LogoFlashTest, StartedWithAFileItFadesInAndStraightOutWithoutHolding) {
  splash_.SkipHold = true;
  const std::vector<Step> expected = Join({Ramp(0, 255, 15), {{false, 255}}, Ramp(245, 5, -10)});
  const std::vector<Step> steps = RunSplash(splash_, -1);
  EXPECT_EQ(steps, expected) << Describe(steps);
  EXPECT_TRUE(splash_.Finished());
  EXPECT_FALSE(splash_.Timer2->isActive());
}

TEST_F(LogoFlashTest, ClickDuringFadeInJumpsToFullAndFadesOutWithoutHold) {
  // Press: full opacity at once and the hold timer starts; release: the hold is cut short.
  const std::vector<Step> expected = Join({Ramp(0, 60, 15), Ramp(255, 5, -10)});
  const std::vector<Step> steps = RunSplash(splash_, 5);
  EXPECT_EQ(steps, expected) << Describe(steps);
  EXPECT_TRUE(splash_.Finished());
}

TEST_F(LogoFlashTest, PressDuringFadeInShowsFullOpacityAtOnce) {
  splash_.Timer1Timer();
  splash_.Timer1Timer();
  QTest::mousePress(splash_.Image1, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(splash_.Opacity(), 255);
  EXPECT_EQ(splash_.Level, 255);
  EXPECT_FALSE(splash_.Timer1->isActive());
  EXPECT_TRUE(splash_.Timer2->isActive());
}

TEST_F(LogoFlashTest, ClickDuringEitherHoldStartsTheFadeOutAtOnce) {
  const std::vector<Step> fadeIn = Join({Ramp(0, 255, 15), {{false, 255}}});
  // Clicked in the first hold (step 19) and in the second (step 21).
  const std::vector<Step> firstHold = Join({fadeIn, Ramp(255, 5, -10)});
  const std::vector<Step> secondHold = Join({fadeIn, {kHold, {false, 255}}, Ramp(245, 5, -10)});
  const std::vector<Step> first = RunSplash(splash_, 19);
  EXPECT_EQ(first, firstHold) << Describe(first);
  Tlogo_flash again;
  again.show();
  const std::vector<Step> steps = RunSplash(again, 21);
  EXPECT_EQ(steps, secondHold) << Describe(steps);
}

TEST_F(LogoFlashTest, ClickDuringFadeOutChangesNothing) {
  const std::vector<Step> undisturbed = RunSplash(splash_, -1);
  Tlogo_flash again;
  again.show();
  EXPECT_EQ(RunSplash(again, 30), undisturbed);
}

}  // namespace
