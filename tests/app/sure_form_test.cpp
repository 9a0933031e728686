/*
 * Tests the confirmation box Tsure_Form. They cover the buttons each mode shows and where, the
 * answer each button gives, how the sprite buttons react to the mouse, how the text is shown and
 * broken into lines, and centring over a caller. SureFormTest shows a fresh box without a modal
 * loop, so clicks can be sent directly. RegisteredBoxTest places a shown caller, registers a box
 * over it and unregisters it afterwards; its modal tests act from a zero-delay timer, which fires
 * inside ShowSure's loop and ends that loop by clicking a button. The last tests cover how
 * start-up registers the box and how recording hooks answer in its place.
 */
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
  void ShowWith(app::MessageMode mode, const QString& text) {
    // Mode and Text are set before show(), and every check reads the layout and label only after
    // showing.
    box_->Mode = mode;
    box_->Text = text;
    box_->show();
  }
  controls::TPipImage* Button(const char* name) { return box_->findChild<controls::TPipImage*>(QLatin1String(name)); }
  // Both sides are converted to RGB32, so a pixel-format difference cannot fail a comparison of
  // identical pictures.
  QImage Shown(controls::TPipImage* button) { return button->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }
  // Cuts one button-sized cell out of the sprite. The column picks the look (0 normal, 1 hover, 2
  // pressed, as the tests below use them) and the row is a y offset in pixels, so Cell(1, 58)
  // starts at x kButtonWidth and y 58.
  static QImage Cell(int column, int row) {
    return app::MessageButtonSprite()
        .copy(column * Tsure_Form::kButtonWidth, row, Tsure_Form::kButtonWidth, Tsure_Form::kButtonHeight)
        .convertToFormat(QImage::Format_RGB32);
  }

  testqt::Watchdog watchdog_;
  std::unique_ptr<Tsure_Form> box_;
};

// Uses a box of its own to check a newly made one: mode OkCancel, answer Closed, a fixed 380x218
// size, and a 56-wide close button near the right edge.
TEST_F(SureFormTest, CreationStartsWithTheFirstModeAndNoAnswer) {
  Tsure_Form another;
  EXPECT_EQ(another.Mode, app::MessageMode::OkCancel);
  EXPECT_EQ(another.Answer, app::MessageAnswer::Closed);
  EXPECT_EQ(another.objectName(), QStringLiteral("sure_Form"));
  EXPECT_EQ(another.size(), QSize(380, 218));
  EXPECT_EQ(another.Label1->pos(), QPoint(72, 70));
  EXPECT_EQ(another.PipButton2->geometry(), QRect(316, 1, 56, 22));
}

struct LayoutCase {
  app::MessageMode mode;
  int ok, yesAll, no, cancel;  // x of each button, -1 when hidden
};

// In Overwrite mode the four buttons sit 75 apart, which is exactly their width, so they touch
// edge to edge.
TEST_F(SureFormTest, EachModeShowsItsButtonsAtTheirPlaces) {
  const LayoutCase cases[] = {
      {app::MessageMode::OkCancel, 96, -1, -1, 192},
      {app::MessageMode::OkOnly, 142, -1, -1, -1},
      {app::MessageMode::Overwrite, 32, 107, 182, 257},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Shown after a layout with every button visible, so hiding is checked too.
    ShowWith(app::MessageMode::Overwrite, QStringLiteral("before"));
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
        // Every visible button shares the same top (148) and size (75x29); only x depends on the
        // mode.
        EXPECT_EQ(button->geometry(), QRect(x, 148, 75, 29));
      }
    }
    box_->hide();
  }
}

struct AnswerCase {
  app::MessageMode mode;
  const char* button;
  app::MessageAnswer answer;
};

TEST_F(SureFormTest, EachButtonGivesItsAnswerAndClosesTheBox) {
  using app::MessageAnswer;
  using app::MessageMode;
  const AnswerCase cases[] = {
      {MessageMode::OkCancel, "OK_button", MessageAnswer::Ok},
      {MessageMode::OkCancel, "cancel_button", MessageAnswer::Cancel},
      {MessageMode::OkOnly, "OK_button", MessageAnswer::Ok},
      {MessageMode::Overwrite, "OK_button", MessageAnswer::Ok},
      {MessageMode::Overwrite, "YESALL_button", MessageAnswer::YesToAll},
      {MessageMode::Overwrite, "NO_button", MessageAnswer::No},
      {MessageMode::Overwrite, "cancel_button", MessageAnswer::Cancel},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + c.button);
    // An answer left over from an earlier question must not leak into this one.
    box_->Answer = c.answer == MessageAnswer::Ok ? MessageAnswer::Cancel : MessageAnswer::Ok;
    ShowWith(c.mode, QStringLiteral("Overwrite?"));
    EXPECT_EQ(box_->Answer, MessageAnswer::Closed);
    // The point (10, 10) lies inside the 75x29 button.
    QTest::mouseClick(Button(c.button), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(box_->Answer, c.answer);
    EXPECT_FALSE(box_->isVisible());
  }
}

TEST_F(SureFormTest, TheCloseButtonAndAFollowingShowingLeaveNoAnswer) {
  ShowWith(app::MessageMode::Overwrite, QStringLiteral("Overwrite?"));
  QTest::mouseClick(Button("YESALL_button"), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(box_->Answer, app::MessageAnswer::YesToAll);
  // Showing the box again drops the YesToAll left by the earlier click.
  ShowWith(app::MessageMode::OkOnly, QStringLiteral("Done."));
  EXPECT_EQ(box_->Answer, app::MessageAnswer::Closed);
  // The close button hides the box but gives no answer, so Answer stays Closed.
  QTest::mouseClick(box_->PipButton2, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(box_->isVisible());
  EXPECT_EQ(box_->Answer, app::MessageAnswer::Closed);
}

// A right press keeps the normal cell. A left press shows the pressed cell, and only a release
// inside the button's 75x29 area answers.
TEST_F(SureFormTest, AButtonActsOnlyOnANonRightReleaseOverIt) {
  ShowWith(app::MessageMode::OkCancel, QStringLiteral("Open the folder?"));
  controls::TPipImage* ok = Button("OK_button");
  // The right button does nothing at all, not even the pressed look.
  QTest::mousePress(ok, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(Shown(ok), Cell(0, 58));
  QTest::mouseRelease(ok, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_TRUE(box_->isVisible());
  EXPECT_EQ(box_->Answer, app::MessageAnswer::Closed);
  // Pressed, then released after the mouse left the button: taken back.
  QTest::mousePress(ok, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(Shown(ok), Cell(2, 58));
  // x 120 lies past the 75-pixel width, so this release is outside the button.
  QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(120, 10));
  EXPECT_TRUE(box_->isVisible());
  EXPECT_EQ(box_->Answer, app::MessageAnswer::Closed);
  EXPECT_EQ(Shown(ok), Cell(0, 58));
  // Released over it: acts, showing the hover cell.
  QTest::mousePress(ok, Qt::LeftButton, {}, QPoint(10, 10));
  // (70, 25) is still inside the 75x29 button, near its lower right corner.
  QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(70, 25));
  EXPECT_EQ(box_->Answer, app::MessageAnswer::Ok);
  EXPECT_FALSE(box_->isVisible());
  // After acting, the mouse is still over the button, so it shows the hover cell rather than the
  // normal one.
  EXPECT_EQ(Shown(ok), Cell(1, 58));
}

// The rows are 29 apart in pairs (58/87 and 174/203), one button height. An enter event switches a
// button to hover, and a leave event switches it back.
TEST_F(SureFormTest, ButtonsShowTheirOwnSpriteRows) {
  ShowWith(app::MessageMode::Overwrite, QStringLiteral("Overwrite?"));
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

// Markup and entities are shown literally, and leading spaces are kept. Both a lone \r and \r\n
// become a single \n, so "One\r\nTwo" does not gain an empty line.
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
    ShowWith(app::MessageMode::OkOnly, QString::fromUtf8(c.given));
    EXPECT_EQ(box_->Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(box_->Label1->text(), QString::fromUtf8(c.shown));
    EXPECT_FALSE(box_->Label1->wordWrap());
    box_->hide();
  }
  // Two lines take about twice the height of one.
  ShowWith(app::MessageMode::OkOnly, QStringLiteral("one line"));
  const int one = box_->Label1->height();
  box_->hide();
  ShowWith(app::MessageMode::OkOnly, QStringLiteral("one\rtwo"));
  // The two-pixel slack allows for line spacing that is not exactly double.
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
  // For whole cases, newlines are removed from both sides, which proves that only line breaks were
  // added. The other cases must end in an ellipsis and carry the full text in the tooltip.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.toStdString());
    ShowWith(app::MessageMode::OkOnly, c.given);
    const QRect label = box_->Label1->geometry();
    // The text keeps an 8-pixel margin at the right and stays 12 pixels above the button row.
    EXPECT_LE(label.right(), box_->width() - 8);
    EXPECT_LE(label.bottom(), Tsure_Form::kButtonTop - 12);
    QString given = c.given;
    // The tooltip holds the text with \r already turned into \n, so the expectation is converted
    // the same way.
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
  ShowWith(app::MessageMode::OkOnly, QStringLiteral("Please select output folder!"));
  EXPECT_EQ(box_->Label1->text(), QStringLiteral("Please select output folder!"));
  // The tooltip set by an earlier long text must be cleared.
  EXPECT_EQ(box_->Label1->toolTip(), QString());
}

// The position is the caller's centre minus half the 380x218 box. For example, 805/2 = 402 and 190
// gives 312. A 381x219 caller gives 0,0 because the halves round down. A negative x is kept, with
// no clamping.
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

// A caller on screen and the program's registered box over it, unregistered afterwards.
class RegisteredBoxTest : public ::testing::Test {
 protected:
  // The box is a child of a shown caller, so centring has a real geometry to use.
  void SetUp() override {
    testqt::App();
    caller_ = std::make_unique<QWidget>();
    caller_->setGeometry(200, 100, 805, 546);
    caller_->show();
    box_ = std::make_unique<Tsure_Form>(caller_.get());
    app::SetSureForm(box_.get());
  }
  // Clears the registration before the fixture's box is destroyed.
  void TearDown() override { app::SetSureForm(nullptr); }

  testqt::Watchdog watchdog_;
  std::unique_ptr<QWidget> caller_;
  std::unique_ptr<Tsure_Form> box_;
};

TEST_F(RegisteredBoxTest, ShowSureShowsTheRegisteredBoxModallyOverTheCaller) {
  QWidget& caller = *caller_;
  Tsure_Form& box = *box_;
  QPoint shownAt;
  bool cancelShown = false;
  // While the modal loop runs, a user reads the box and presses Cancel.
  QTimer::singleShot(0, &box, [&] {
    shownAt = box.pos();
    // OkCancel must show Cancel and hide Yes to all.
    cancelShown = box.cancel_button->isVisible() && !box.YESALL_button->isVisible();
    QTest::mouseClick(box.cancel_button, Qt::LeftButton, {}, QPoint(10, 10));
  });
  EXPECT_EQ(app::Dialogs().ShowSure(&caller, app::MessageMode::OkCancel, QStringLiteral("Open the folder?")),
            app::MessageAnswer::Cancel);
  EXPECT_TRUE(cancelShown);
  EXPECT_EQ(box.Label1->text(), QStringLiteral("Open the folder?"));
  // The modal showing places the box by the same CentredOver rule tested above.
  EXPECT_EQ(shownAt, app::CentredOver(caller.geometry(), box.size()));
}

// The inner block destroys the windows, and SureForm() must then report no box.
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

// Destroying a registered box clears the registration by itself, without calling
// SetSureForm(nullptr).
TEST(SureFormModal, ADestroyedBoxIsNoLongerUsed) {
  testqt::App();
  {
    Tsure_Form box;
    app::SetSureForm(&box);
    EXPECT_EQ(app::SureForm(), &box);
  }
  EXPECT_EQ(app::SureForm(), nullptr);
}

// While the recording dialogs exist, ShowSure goes to them. Queued answers come back in order, and
// with none left the answer is Closed. A call without a hint records an empty one.
TEST(SureFormModal, HooksReceiveTheModeTextAndHintAndAnswer) {
  testqt::App();
  testqt::RecordingDialogs dialogs;
  dialogs.sureAnswers.push_back(app::MessageAnswer::YesToAll);
  EXPECT_EQ(app::Dialogs().ShowSure(nullptr, app::MessageMode::Overwrite, QStringLiteral("a.gif exists."),
                                    QStringLiteral("a_long_name.gif")),
            app::MessageAnswer::YesToAll);
  EXPECT_EQ(app::Dialogs().ShowSure(nullptr, app::MessageMode::OkOnly, QStringLiteral("second")),
            app::MessageAnswer::Closed);
  ASSERT_EQ(dialogs.sure.size(), 2u);
  EXPECT_EQ(dialogs.sure[0].mode, app::MessageMode::Overwrite);
  EXPECT_EQ(dialogs.sure[0].text, QStringLiteral("a.gif exists."));
  EXPECT_EQ(dialogs.sure[0].hint, QStringLiteral("a_long_name.gif"));
  EXPECT_EQ(dialogs.sure[1].mode, app::MessageMode::OkOnly);
  EXPECT_EQ(dialogs.sure[1].hint, QString());
}

// A caller's hint (the whole of a name its text cut) is the text's tooltip while the box is
// up, even where the text itself fits; it goes with the box.
TEST_F(RegisteredBoxTest, AHintIsTheTooltipWhileTheBoxIsUp) {
  QWidget& caller = *caller_;
  Tsure_Form& box = *box_;
  struct Row {
    QString hint;
    QString whileUp;
  };
  // The first row's hint becomes the tooltip even though "short.png" fits. An empty hint leaves no
  // tooltip.
  const Row rows[] = {{QStringLiteral("a_capture_name_that_is_longer_than_forty_characters.png"),
                       QStringLiteral("a_capture_name_that_is_longer_than_forty_characters.png")},
                      {QString(), QString()}};
  for (const Row& row : rows) {
    // The tooltip starts as "unset", so the check fails if the timer never ran.
    QString tooltip = QStringLiteral("unset");
    QTimer::singleShot(0, &box, [&] {
      tooltip = box.Label1->toolTip();
      QTest::mouseClick(box.OK_button, Qt::LeftButton, {}, QPoint(10, 10));
    });
    EXPECT_EQ(app::Dialogs().ShowSure(&caller, app::MessageMode::OkCancel, QStringLiteral("short.png\rexists"), row.hint),
              app::MessageAnswer::Ok);
    EXPECT_EQ(tooltip, row.whileUp);
    // Once the box is answered, the hint's tooltip is gone.
    EXPECT_EQ(box.Label1->toolTip(), QString());
  }
}

}  // namespace
