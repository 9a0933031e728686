#include "app/sure_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/dialogs.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "controls/pip_button.h"
#include "controls/pip_image.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "watchdog.h"

namespace {

using app::Tsure_Form;

class SureFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testqt::App();
    box_ = std::make_unique<Tsure_Form>();
  }
  // Shows the box the way a caller does, without a modal loop, so the test can click it.
  void ShowWith(int mode, const QString& text) {
    app::MessageMode = mode;
    app::MessageText = text;
    box_->show();
  }
  controls::TPipImage* Button(const char* name) { return box_->findChild<controls::TPipImage*>(QLatin1String(name)); }
  QImage Shown(controls::TPipImage* button) { return button->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }
  static QImage Cell(int column, int row) {
    return app::MessageButtonSprite()
        .copy(column * Tsure_Form::kButtonWidth, row, Tsure_Form::kButtonWidth, Tsure_Form::kButtonHeight)
        .convertToFormat(QImage::Format_RGB32);
  }

  testqt::Watchdog watchdog_;
  std::unique_ptr<Tsure_Form> box_;
};

TEST_F(SureFormTest, CreationClearsTheFlagsAndTheMode) {
  app::MessageMode = 2;
  app::MessageAnswer = app::OverwriteAll = app::MessageCancelled = true;
  Tsure_Form another;
  EXPECT_EQ(app::MessageMode, 0);
  EXPECT_FALSE(app::MessageAnswer);
  EXPECT_FALSE(app::OverwriteAll);
  EXPECT_FALSE(app::MessageCancelled);
  EXPECT_EQ(another.objectName(), QStringLiteral("sure_Form"));
  EXPECT_EQ(another.size(), QSize(380, 218));
  EXPECT_EQ(another.Label1->pos(), QPoint(72, 70));
  EXPECT_EQ(another.PipButton2->geometry(), QRect(316, 1, 56, 22));
}

struct LayoutCase {
  int mode;
  int ok, yesAll, no, cancel;  // x of each button, -1 when hidden
};

TEST_F(SureFormTest, EachModeShowsItsButtonsAtTheirPlaces) {
  const LayoutCase cases[] = {
      {0, 96, -1, -1, 192},
      {1, 142, -1, -1, -1},
      {2, 32, 107, 182, 257},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.mode);
    // Shown after a layout with every button visible, so hiding is checked too.
    ShowWith(2, QStringLiteral("before"));
    box_->hide();
    ShowWith(c.mode, QStringLiteral("question"));
    const std::pair<const char*, int> expected[] = {
        {"OK_button", c.ok}, {"YESALL_button", c.yesAll}, {"NO_button", c.no}, {"cancel_button", c.cancel}};
    for (const auto& [name, x] : expected) {
      SCOPED_TRACE(name);
      controls::TPipImage* button = Button(name);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->isVisible(), x >= 0);
      if (x >= 0) {
        EXPECT_EQ(button->geometry(), QRect(x, 148, 75, 29));
      }
    }
    box_->hide();
  }
}

struct AnswerCase {
  int mode;
  const char* button;
  bool answer, overwriteAll, cancelled;
};

TEST_F(SureFormTest, EachAnswerSetsItsFlagsAndClosesTheBox) {
  const AnswerCase cases[] = {
      {0, "OK_button", true, false, false},    {0, "cancel_button", false, false, true},
      {1, "OK_button", true, false, false},    {2, "OK_button", true, false, false},
      {2, "YESALL_button", true, true, false}, {2, "NO_button", false, false, false},
      {2, "cancel_button", false, false, true},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.button);
    // Flags left over from an earlier question must not leak into this one.
    app::MessageAnswer = !c.answer;
    app::OverwriteAll = !c.overwriteAll;
    app::MessageCancelled = !c.cancelled;
    ShowWith(c.mode, QStringLiteral("Overwrite?"));
    QTest::mouseClick(Button(c.button), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(app::MessageAnswer, c.answer);
    EXPECT_EQ(app::OverwriteAll, c.overwriteAll);
    EXPECT_EQ(app::MessageCancelled, c.cancelled);
    EXPECT_FALSE(box_->isVisible());
  }
}

TEST_F(SureFormTest, TheCloseButtonAndAFollowingShowingLeaveEveryFlagFalse) {
  ShowWith(2, QStringLiteral("Overwrite?"));
  QTest::mouseClick(Button("YESALL_button"), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(app::OverwriteAll);
  ShowWith(1, QStringLiteral("Done."));
  EXPECT_FALSE(app::OverwriteAll);
  EXPECT_FALSE(app::MessageAnswer);
  QTest::mouseClick(box_->PipButton2, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(box_->isVisible());
  EXPECT_FALSE(app::MessageAnswer);
  EXPECT_FALSE(app::OverwriteAll);
  EXPECT_FALSE(app::MessageCancelled);
}

TEST_F(SureFormTest, AButtonActsOnlyOnANonRightReleaseOverIt) {
  ShowWith(0, QStringLiteral("Open the folder?"));
  controls::TPipImage* ok = Button("OK_button");
  // The right button does nothing at all, not even the pressed look.
  QTest::mousePress(ok, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(Shown(ok), Cell(0, 58));
  QTest::mouseRelease(ok, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_TRUE(box_->isVisible());
  EXPECT_FALSE(app::MessageAnswer);
  // Pressed, then released after the mouse left the button: taken back.
  QTest::mousePress(ok, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(Shown(ok), Cell(2, 58));
  QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(120, 10));
  EXPECT_TRUE(box_->isVisible());
  EXPECT_FALSE(app::MessageAnswer);
  EXPECT_EQ(Shown(ok), Cell(0, 58));
  // Released over it: acts, showing the hover cell.
  QTest::mousePress(ok, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(70, 25));
  EXPECT_TRUE(app::MessageAnswer);
  EXPECT_FALSE(box_->isVisible());
  EXPECT_EQ(Shown(ok), Cell(1, 58));
}

TEST_F(SureFormTest, ButtonsShowTheirOwnSpriteRows) {
  ShowWith(2, QStringLiteral("Overwrite?"));
  const std::pair<const char*, int> rows[] = {
      {"OK_button", 58}, {"cancel_button", 87}, {"YESALL_button", 174}, {"NO_button", 203}};
  for (const auto& [name, row] : rows) {
    SCOPED_TRACE(name);
    controls::TPipImage* button = Button(name);
    EXPECT_EQ(Shown(button), Cell(0, row));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_EQ(Shown(button), Cell(1, row));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_EQ(Shown(button), Cell(0, row));
  }
  // The rows differ, so a button showing another's picture is caught.
  EXPECT_NE(Cell(0, 58), Cell(0, 87));
  EXPECT_NE(Cell(0, 174), Cell(0, 203));
}

struct TextCase {
  const char* given;
  const char* shown;
};

TEST_F(SureFormTest, TheTextIsPlainAndCarriageReturnsBreakLines) {
  const TextCase cases[] = {
      {"<b>x</b>.png already exists.", "<b>x</b>.png already exists."},
      {"       Can not be recognize the video format!", "       Can not be recognize the video format!"},
      {"First line\rSecond line", "First line\nSecond line"},
      {"One\r\nTwo\rThree", "One\nTwo\nThree"},
      {"a &amp; b", "a &amp; b"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.given);
    ShowWith(1, QString::fromUtf8(c.given));
    EXPECT_EQ(box_->Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(box_->Label1->text(), QString::fromUtf8(c.shown));
    EXPECT_FALSE(box_->Label1->wordWrap());
    box_->hide();
  }
  // Two lines take about twice the height of one.
  ShowWith(1, QStringLiteral("one line"));
  const int one = box_->Label1->height();
  box_->hide();
  ShowWith(1, QStringLiteral("one\rtwo"));
  EXPECT_GE(box_->Label1->height(), one * 2 - 2);
}

// A failure notice carries a path and a system reason that are far wider than the box: the
// text is broken into lines that stay inside the box and above the answer buttons, and what
// does not fit is marked and kept in the tooltip.
TEST_F(SureFormTest, LongLinesAreBrokenToStayInsideTheBox) {
  const QString path = QStringLiteral("/tmp/holiday/out/clip709.gif");
  const struct {
    QString given;
    bool whole;  // every character is still shown
  } cases[] = {
      {QStringLiteral("1 picture could not be written.\r") + path + QStringLiteral(": Cannot replace \"") + path +
           QStringLiteral("\": Is a directory"),
       true},
      {QStringLiteral("A").repeated(90), true},
      {QStringLiteral("/very/long/folder/name/that/goes/on/and/on/without/any/space/at/all/clip.gif"), true},
      {QStringLiteral("word ").repeated(120), false},
      {QStringLiteral("short\rlines\rstay\ras\rthey\rare\rwritten"), false},
      {QStringLiteral("Generation process finish!\r Do you want to open destination folder?"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.toStdString());
    ShowWith(1, c.given);
    const QRect label = box_->Label1->geometry();
    EXPECT_LE(label.right(), box_->width() - 8);
    EXPECT_LE(label.bottom(), Tsure_Form::kButtonTop - 12);
    QString given = c.given;
    given.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (c.whole) {
      QString shown = box_->Label1->text();
      EXPECT_EQ(shown.remove(QLatin1Char('\n')), QString(given).remove(QLatin1Char('\n')));
    } else {
      EXPECT_TRUE(box_->Label1->text().endsWith(QChar(0x2026)));
      EXPECT_EQ(box_->Label1->toolTip(), given);
    }
    box_->hide();
  }
  // A text that fits shows as written, without the tooltip a long one left behind.
  ShowWith(1, QStringLiteral("Please select output folder!"));
  EXPECT_EQ(box_->Label1->text(), QStringLiteral("Please select output folder!"));
  EXPECT_EQ(box_->Label1->toolTip(), QString());
}

TEST(SureFormCentring, TheBoxIsCentredOverTheCaller) {
  const struct {
    QRect caller;
    QPoint at;
  } cases[] = {
      {{100, 50, 805, 546}, {100 + 402 - 190, 50 + 273 - 109}},
      {{0, 0, 381, 219}, {0, 0}},
      {{-300, 10, 100, 100}, {-300 + 50 - 190, 10 + 50 - 109}},
  };
  for (const auto& c : cases) EXPECT_EQ(app::CentredOver(c.caller, QSize(380, 218)), c.at);
}

TEST(SureFormModal, AskSureShowsTheRegisteredBoxModallyOverTheCaller) {
  testqt::App();
  testqt::Watchdog watchdog;
  QWidget caller;
  caller.setGeometry(200, 100, 805, 546);
  caller.show();
  Tsure_Form box(&caller);
  app::SetSureForm(&box);
  QPoint shownAt;
  int shownMode = -1;
  // While the modal loop runs, a user reads the box and presses Cancel.
  QTimer::singleShot(0, &box, [&] {
    shownAt = box.pos();
    shownMode = box.cancel_button->isVisible() ? app::MessageMode : -1;
    QTest::mouseClick(box.cancel_button, Qt::LeftButton, {}, QPoint(10, 10));
  });
  EXPECT_FALSE(app::AskSure(&caller, app::kSureOkCancel, QStringLiteral("Open the folder?")));
  EXPECT_TRUE(app::MessageCancelled);
  EXPECT_EQ(shownMode, 0);
  EXPECT_EQ(box.Label1->text(), QStringLiteral("Open the folder?"));
  EXPECT_EQ(shownAt, app::CentredOver(caller.geometry(), box.size()));
  app::SetSureForm(nullptr);
}

TEST(SureFormModal, StartUpCreatesTheOneBoxHiddenOverTheMainWindow) {
  testqt::App();
  {
    app::Windows windows = app::CreateWindows();
    ASSERT_NE(windows.sure_Form, nullptr);
    EXPECT_EQ(app::SureForm(), windows.sure_Form.get());
    EXPECT_FALSE(windows.sure_Form->isVisible());
    EXPECT_EQ(windows.sure_Form->parentWidget(), windows.Form1.get());
    // The main window keeps the answer buttons' sprite.
    auto* sprite = windows.Form1->findChild<QLabel*>(QStringLiteral("main_button3"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              app::MessageButtonSprite().convertToFormat(QImage::Format_RGB32));
  }
  EXPECT_EQ(app::SureForm(), nullptr);
}

TEST(SureFormModal, ADestroyedBoxIsNoLongerUsed) {
  testqt::App();
  {
    Tsure_Form box;
    app::SetSureForm(&box);
    EXPECT_EQ(app::SureForm(), &box);
  }
  EXPECT_EQ(app::SureForm(), nullptr);
}

TEST(SureFormModal, HooksReceiveTheModeAndTextAndAnswer) {
  testqt::App();
  testqt::RecordingDialogs dialogs;
  dialogs.sureAnswers.push_back({true, true, false});
  EXPECT_TRUE(app::AskSure(nullptr, app::kSureOverwrite, QStringLiteral("a.gif exists.")));
  EXPECT_TRUE(app::OverwriteAll);
  EXPECT_FALSE(app::AskSure(nullptr, app::kSureOk, QStringLiteral("second")));
  ASSERT_EQ(dialogs.sure.size(), 2u);
  EXPECT_EQ(dialogs.sure[0].mode, 2);
  EXPECT_EQ(dialogs.sure[0].text, QStringLiteral("a.gif exists."));
  EXPECT_EQ(dialogs.sure[1].mode, 1);
  EXPECT_FALSE(app::OverwriteAll);
}

}  // namespace
