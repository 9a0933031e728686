// The effect picker as a user meets it: its buttons and icons, the slide out of the main
// window's edge and back in, docking, choosing an effect and the preview's redraw.
#include "app/effect_picker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMoveEvent>
#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_form.h"
#include "app/picker_artwork.h"
#include "app/window_placement.h"
#include "controls/pip_button.h"
#include "controls/window_frame.h"
#include "effects/effect_filters.h"
#include "output/picture_ops.h"
#include "loaded_form.h"
#include "platform/qt/qt_picture.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "watchdog.h"

namespace {

using app::TForm1;
using app::TForm3;

// Counts the move events a window receives.
class MoveCounter : public QObject {
 public:
  // The filter goes on the watched window, and the count starts at zero. Only the test's explicit
  // resets clear it, so a counter made after docking sees only the moves that follow.
  explicit MoveCounter(QWidget* window) { window->installEventFilter(this); }
  int moves = 0;

 protected:
  // Only QEvent::Move is counted. Returning false lets every event, moves included, go on to the
  // window, so counting never changes how the window behaves.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move) ++moves;
    return false;
  }
};

// Each test gets a fresh main window whose picker is its child and starts hidden. log_ is declared
// before form_, so it is destroyed after the window and any source that records into it.
class EffectPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test application is set up before the first widget is constructed, as Qt needs.
    testqt::App();
    form_ = std::make_unique<TForm1>();
    picker_ = new TForm3(form_.get());  // a child of the main window, deleted with it
    form_->show();
    // The main window is placed at (100, 80) and events are processed, so pos() is settled before
    // any docked position is derived from it.
    form_->move(100, 80);
    QCoreApplication::processEvents();
  }
  // The click lands 5 pixels inside the button's top-left corner with the left button and no
  // modifiers, which is enough to hit even the 56 x 22 close button.
  void ClickMain(controls::TPipButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5)); }
  // Runs the slide's remaining steps one tick at a time, returning the columns shown.
  std::vector<int> TickToEnd() {
    std::vector<int> columns;
    for (int guard = 0; picker_->Sliding() && guard < 100; ++guard) {
      EXPECT_TRUE(picker_->SlideTimer->isActive());
      picker_->SlideStep();
      if (picker_->Sliding()) columns.push_back(picker_->SlideColumn());
    }
    EXPECT_FALSE(picker_->Sliding());
    EXPECT_FALSE(picker_->SlideTimer->isActive());
    return columns;
  }
  // The docked place depends only on the main window's position and width. For example, (100, 80)
  // and width 805 give (904, 80), one pixel inside the main window's right edge.
  QPoint Docked() const { return app::DockedPickerPos(form_->pos(), form_->width()); }
  // This is the visible part of the 214 x 544 panel from `column` to its right edge. Column 194
  // leaves a 20-pixel strip, and column 0 leaves the whole panel.
  QRegion MaskFrom(int column) const { return controls::RoundedOutline(QRect(column, 0, 214 - column, 544)); }
  // The Effects button starts the slide out, and ticking it to the end leaves the picker docked
  // and fully shown.
  void OpenDocked() {
    ClickMain(form_->PipButton1);
    TickToEnd();
  }
  controls::TPipButton* Effect(int tag) const { return picker_->EffectButtons.at(tag); }

  testqt::Watchdog watchdog_;
  testqt::RecordingDialogs dialogs_;
  testqt::SourceLog log_;
  std::unique_ptr<TForm1> form_;
  TForm3* picker_ = nullptr;
};

// PipButton4 is missing from the effect names because it is the close button, checked on its own
// below.
TEST_F(EffectPickerTest, TwelveEffectButtonsAndACloseButtonInTheirPlaces) {
  EXPECT_EQ(picker_->size(), QSize(214, 544));
  EXPECT_TRUE(picker_->windowFlags() & Qt::Tool);
  EXPECT_TRUE(picker_->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(picker_->parentWidget(), form_.get());
  EXPECT_FALSE(picker_->isVisible());
  const char* names[] = {"PipButton1", "PipButton2", "PipButton3", "PipButton5",  "PipButton6",  "PipButton7",
                         "PipButton8", "PipButton9", "PipButton10", "PipButton11", "PipButton12", "PipButton13"};
  ASSERT_EQ(picker_->EffectButtons.size(), 12);
  for (int tag = 0; tag < 12; ++tag) {
    SCOPED_TRACE(names[tag]);
    auto* button = picker_->findChild<controls::TPipButton*>(QLatin1String(names[tag]));
    ASSERT_EQ(button, Effect(tag));
    EXPECT_EQ(button->property("Tag").toInt(), tag);
    // Buttons are stacked 40 pixels apart from y = 36. Tag 0 sits at y 36, and tag 11 at y 476,
    // whose bottom edge at 516 stays inside the 544-pixel panel.
    EXPECT_EQ(button->geometry(), QRect(8, 36 + 40 * tag, 192, 40));
    EXPECT_TRUE(button->Ani());
    EXPECT_FALSE(button->Picture().isNull());
  }
  EXPECT_EQ(picker_->PipButton4->geometry(), QRect(149, 1, 56, 22));
  EXPECT_EQ(picker_->Image1->geometry(), QRect(0, 0, 214, 544));
  EXPECT_EQ(picker_->SlideTimer->interval(), 10);
}

// The main window's effect field shows each chosen effect's whole name inside its bevel, clear of
// the Effects and Edit buttons beside it.
TEST_F(EffectPickerTest, TheChosenEffectsNameFitsItsField) {
  // The label must lie inside its bevel and wholly left of the Effects button, which in turn lies
  // left of the Edit button.
  OpenDocked();
  const QRect field = form_->Label11->geometry();
  EXPECT_TRUE(form_->Bevel1->geometry().contains(field));
  EXPECT_LT(field.right(), form_->PipButton1->geometry().left());
  EXPECT_LT(form_->PipButton1->geometry().right(), form_->EDIT_BUTTON->geometry().left());
  QStringList shown;
  for (int tag = 0; tag < 12; ++tag) {
    // Each choice slides the picker closed, so every effect after the first needs the picker
    // reopened and docked.
    if (tag > 0) OpenDocked();
    // A choice slides the picker in; the field shows the effect once it has.
    picker_->PipButton1Click(Effect(tag));
    TickToEnd();
    const QString name = form_->Label11->text();
    shown << name;
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(name.isEmpty());
    // The check compares the name's pixel advance with the label's contents rect, so text hidden
    // by the bevel or margins counts as not fitting.
    EXPECT_LE(form_->Label11->fontMetrics().horizontalAdvance(name), form_->Label11->contentsRect().width());
  }
  EXPECT_TRUE(shown.contains(QStringLiteral("Black/White")));
  // After duplicates are removed, 12 names must remain, which means every tag shows a name of its
  // own.
  shown.removeDuplicates();
  EXPECT_EQ(shown.size(), 12);
}

TEST_F(EffectPickerTest, EachIconShowsItsEffectOnTheSampleScene) {
  // The icons are compared pixel for pixel with the 32-pixel sample scene, so each icon must be
  // the effect applied to exactly that scene.
  const QImage sample = app::artwork::EffectSample(32);
  ASSERT_EQ(form_->ImageList1.size(), 12);
  using Check = std::function<bool(QRgb icon, QRgb source)>;
  struct Case {
    const char* name;
    Check pixelRule;
  };
  const Case cases[] = {
      {"None", [](QRgb i, QRgb s) { return i == s; }},
      {"Black/White", [](QRgb i, QRgb) { return i == qRgb(0, 0, 0) || i == qRgb(255, 255, 255); }},
      {"GrayScale", [](QRgb i, QRgb s) {
         // Grey uses integer weights out of 100, truncated. For example, source (100, 200, 50)
         // gives (2100 + 14200 + 400) / 100 = 167 on all three channels.
         return qRed(i) == qGreen(i) && qGreen(i) == qBlue(i) && qRed(i) == (21 * qRed(s) + 71 * qGreen(s) + 8 * qBlue(s)) / 100;
       }},
      {"Invert", [](QRgb i, QRgb s) { return i == qRgb(255 - qRed(s), 255 - qGreen(s), 255 - qBlue(s)); }},
      {"Brighten", [](QRgb i, QRgb s) { return qRed(i) == 255 - (255 - qRed(s)) * (255 - qRed(s)) / 256; }},
      {"Red", [](QRgb i, QRgb s) { return i == qRgb(qRed(s), 0, 0); }},
      {"Green", [](QRgb i, QRgb s) { return i == qRgb(0, qGreen(s), 0); }},
      {"Blue", [](QRgb i, QRgb s) { return i == qRgb(0, 0, qBlue(s)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each icon is found by effect name through EffectTag, not by a fixed index, so the rules hold
    // whatever order the list uses.
    const QImage& icon = form_->ImageList1.at(effects::EffectTag(c.name));
    ASSERT_EQ(icon.size(), QSize(32, 32));
    int broken = 0;
    for (int y = 0; y < 32; ++y) {
      // Failing pixels are counted rather than asserted one by one, so a broken icon reports a
      // single count instead of up to 1024 failures.
      for (int x = 0; x < 32; ++x) broken += c.pixelRule(icon.pixel(x, y), sample.pixel(x, y)) ? 0 : 1;
    }
    EXPECT_EQ(broken, 0);
  }
  // Emboss: the last column is mid grey; every effect but None changes the scene.
  const QImage& emboss = form_->ImageList1.at(3);
  // The alpha byte is masked off, so only the colour is compared. Tag 3 is the Emboss icon, as the
  // redraw test's cases also show.
  for (int y = 0; y < 32; ++y) EXPECT_EQ(emboss.pixel(31, y) & 0xffffff, qRgb(127, 127, 127) & 0xffffff) << y;
  // Every icon from tag 1 on must differ from tag 0, the None icon.
  for (int tag = 1; tag < 12; ++tag) EXPECT_NE(form_->ImageList1.at(tag), form_->ImageList1.at(0)) << tag;
  // The main window starts with the "None" icon.
  EXPECT_EQ(form_->effects_Image->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
            form_->ImageList1.at(0).convertToFormat(QImage::Format_RGB32));
}

TEST_F(EffectPickerTest, SlidesOutOfTheRightEdgeInElevenStepsAndDocks) {
  // The click disables the Effects button at once, so the slide cannot be started a second time
  // while it runs.
  ClickMain(form_->PipButton1);
  EXPECT_FALSE(form_->PipButton1->isEnabled());
  EXPECT_TRUE(picker_->isVisible());
  EXPECT_FALSE(form_->State.PickerDocked);
  // The first step is in place before the panel shows: only its 20 rightmost columns are uncovered.
  ASSERT_TRUE(picker_->Sliding());
  // The first column is read before any tick, showing that the opening step is already in place
  // when the panel appears.
  std::vector<int> columns = {picker_->SlideColumn()};
  EXPECT_EQ(picker_->mask(), MaskFrom(194));
  EXPECT_EQ(picker_->pos(), Docked() - QPoint(194, 0));
  std::vector<QRegion> masks;
  std::vector<QPoint> places;
  // Docking must not happen until the final step. The column, mask and position are recorded after
  // each tick so they can be checked against each other below.
  for (int guard = 0; picker_->Sliding() && guard < 100; ++guard) {
    EXPECT_FALSE(form_->State.PickerDocked);
    picker_->SlideStep();
    columns.push_back(picker_->SlideColumn());
    masks.push_back(picker_->mask());
    places.push_back(picker_->pos());
  }
  // The panel moves 20 columns per step from 194, and the last step clamps 14 to 0. That makes
  // eleven columns in all.
  EXPECT_EQ(columns, (std::vector<int>{194, 174, 154, 134, 114, 94, 74, 54, 34, 14, 0}));
  for (size_t i = 0; i < masks.size(); ++i) {
    EXPECT_EQ(masks[i], MaskFrom(columns[i + 1])) << columns[i + 1];
    // The uncovered part always starts at the same place: the main window's edge.
    EXPECT_EQ(places[i], Docked() - QPoint(columns[i + 1], 0)) << columns[i + 1];
  }
  EXPECT_TRUE(form_->State.PickerDocked);
  EXPECT_FALSE(picker_->SlideTimer->isActive());
  // The final place overlaps the main window by one pixel: x = 100 + 805 - 1 = 904.
  EXPECT_EQ(picker_->pos(), QPoint(form_->x() + 805 - 1, form_->y()));
}

TEST_F(EffectPickerTest, CloseButtonSlidesInInElevenStepsAndClosesThePicker) {
  OpenDocked();
  ClickMain(picker_->PipButton4);
  // Pressing close clears the docked state at once. The slide in starts with the whole panel
  // visible at the docked place.
  ASSERT_TRUE(picker_->Sliding());
  EXPECT_FALSE(form_->State.PickerDocked);
  std::vector<int> columns = {picker_->SlideColumn()};
  EXPECT_EQ(picker_->mask(), MaskFrom(0));
  EXPECT_EQ(picker_->pos(), Docked());
  for (int guard = 0; picker_->Sliding() && guard < 100; ++guard) {
    EXPECT_TRUE(picker_->isVisible());
    picker_->SlideStep();
    if (picker_->Sliding()) {
      columns.push_back(picker_->SlideColumn());
      EXPECT_EQ(picker_->mask(), MaskFrom(picker_->SlideColumn()));
      EXPECT_EQ(picker_->pos(), Docked() - QPoint(picker_->SlideColumn(), 0));
    }
  }
  // On the way in the column grows by 20 from 0. The step that would pass 200 ends the slide, so
  // 200 is the last column recorded.
  EXPECT_EQ(columns, (std::vector<int>{0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200}));
  EXPECT_FALSE(picker_->isVisible());
  EXPECT_TRUE(form_->PipButton1->isEnabled());
  // After the slide in, the state reads docked again, ready for the next opening. Closing chooses
  // nothing, so the label keeps "None".
  EXPECT_TRUE(form_->State.PickerDocked);
  EXPECT_EQ(form_->Label11->text(), QStringLiteral("None"));
}

// Dragging either window must move the other one after it, and each window must see exactly one
// move, so a follow-up move cannot bounce back.
TEST_F(EffectPickerTest, DockingMovesEachWindowExactlyOnce) {
  OpenDocked();
  ASSERT_TRUE(form_->State.PickerDocked);
  MoveCounter mainMoves(form_.get());
  MoveCounter pickerMoves(picker_);
  struct Case {
    const char* what;
    bool moveMain;
    QPoint by;
  };
  const Case cases[] = {
      {"the main window dragged", true, {30, 20}},
      {"the picker dragged", false, {-50, 15}},
      {"the main window dragged back", true, {-12, -7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mainMoves.moves = 0;
    pickerMoves.moves = 0;
    // `mainTo` is the target of whichever window this case drags: the main window when moveMain is
    // set, the picker otherwise.
    const QPoint mainTo = (c.moveMain ? form_->pos() : picker_->pos()) + c.by;
    if (c.moveMain) {
      form_->move(mainTo);
    } else {
      picker_->move(mainTo);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(mainMoves.moves, 1);
    EXPECT_EQ(pickerMoves.moves, 1);
    // After either drag the picker is back at the docked place worked out from the main window, so
    // the pair keeps its one-pixel overlap.
    EXPECT_EQ(picker_->pos(), Docked());
    EXPECT_EQ(c.moveMain ? form_->pos() : picker_->pos(), mainTo);
    EXPECT_TRUE(form_->State.PickerDocked);
  }
}

TEST_F(EffectPickerTest, ClicksWhileSlidingAreIgnored) {
  struct Case {
    const char* what;
    bool whileSlidingIn;  // else while sliding out
    int tagClicked;       // -1: the close button
  };
  const Case cases[] = {
      {"an effect while sliding out", false, 1},
      {"the close button while sliding out", false, -1},
      {"another effect while sliding in", true, 4},
      {"the close button while sliding in", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replacing form_ deletes the previous main window and, with it, the picker that was its
    // child. picker_ is reassigned at once so it never points at a deleted picker.
    form_ = std::make_unique<TForm1>();
    picker_ = new TForm3(form_.get());
    form_->show();
    ClickMain(form_->PipButton1);
    if (c.whileSlidingIn) {
      TickToEnd();
      // Choosing GrayScale from the docked picker starts the slide in. Later clicks in this case
      // must not change that choice.
      ClickMain(Effect(2));  // "GrayScale": the slide in starts
    }
    ASSERT_TRUE(picker_->Sliding());
    const int column = picker_->SlideColumn();
    ClickMain(c.tagClicked < 0 ? picker_->PipButton4 : Effect(c.tagClicked));
    // An ignored click leaves the column unchanged and does not restart or reverse the slide.
    EXPECT_EQ(picker_->SlideColumn(), column);
    EXPECT_EQ(form_->Label11->text(), QLatin1String(c.whileSlidingIn ? "GrayScale" : "None"));
    EXPECT_EQ(form_->State.SelectedEffect, form_->Label11->text());
    // The slide goes on in its own direction to its end.
    const std::vector<int> rest = TickToEnd();
    ASSERT_FALSE(rest.empty());
    // The next tick keeps the slide's own direction: 20 columns more when sliding in, 20 fewer
    // when sliding out. For example, 194 goes to 174 on the way out.
    EXPECT_EQ(rest.front(), c.whileSlidingIn ? column + 20 : column - 20);
    EXPECT_EQ(picker_->isVisible(), !c.whileSlidingIn);
  }
}

// The display's picture as the preview shows the decoder's current picture with `effect`: the
// output picture of the clip's own size with the effect, fitted.
QImage ExpectedDisplay(TForm1& form, const char* effect) {
  platform::Picture frame;
  EXPECT_TRUE(form.Player.Source()->CopyFrameTo(frame));
  // The output is prepared at the frame's own width and height with the Sharpen resize filter and
  // the chosen effect.
  platform::Picture output = output::PrepareFrame(frame, {frame.width(), frame.height(), output::ResizeFilter::Sharpen, effect});
  platform::Picture canvas(478, 321, 32);
  // The canvas is drawn with "None", so the effect is applied only once, inside PrepareFrame.
  effects::DrawFrameWithEffect(canvas, output, "None");
  return platform::AsQImage(canvas).copy();  // the canvas's memory ends here
}

// Both sides are converted to RGB32, so the comparison is not thrown off by differing pixel
// formats.
QImage Shown(const QLabel* display) { return display->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }

TEST_F(EffectPickerTest, ChoosingAnEffectSetsNameAndIconSlidesInThenRedrawsThePreview) {
  form_->OpenVideoFile(QString::fromStdString(testqt::ShortClip()));
  ASSERT_EQ(form_->State.ClipFrameCount, 100);
  // 1,000,000 microseconds is 1 s, which at 25 frames per second is frame 25 of the 100.
  ASSERT_TRUE(form_->Player.SeekAndShow(1'000'000));

  struct Case {
    int tag;
    const char* name;
  };
  // Choosing the effect already chosen redraws as well.
  const Case cases[] = {{3, "Emboss"}, {3, "Emboss"}, {4, "Invert"}, {0, "None"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The display is cleared first, so the null-pixmap check below proves that no redraw happened
    // before the slide ended.
    form_->display->clear();
    OpenDocked();
    ClickMain(Effect(c.tag));
    EXPECT_EQ(form_->Label11->text(), QLatin1String(c.name));
    EXPECT_EQ(form_->State.SelectedEffect, QLatin1String(c.name));
    EXPECT_EQ(form_->effects_Image->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              form_->ImageList1.at(c.tag).convertToFormat(QImage::Format_RGB32));
    // The redraw waits for the end of the slide.
    ASSERT_TRUE(picker_->Sliding());
    // The name and icon change at the click, but the preview stays empty until the slide in
    // finishes.
    EXPECT_TRUE(form_->display->pixmap().isNull());
    TickToEnd();
    EXPECT_EQ(Shown(form_->display), ExpectedDisplay(*form_, c.name));
    EXPECT_FALSE(picker_->isVisible());
    EXPECT_TRUE(form_->PipButton1->isEnabled());
  }
}

TEST_F(EffectPickerTest, ChoosingBeforeAnyVideoSetsNameAndIconAndDrawsNothing) {
  OpenDocked();
  ClickMain(Effect(9));
  TickToEnd();
  EXPECT_EQ(form_->Label11->text(), QStringLiteral("Red"));
  EXPECT_EQ(form_->effects_Image->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
            form_->ImageList1.at(9).convertToFormat(QImage::Format_RGB32));
  // With no clip loaded, the redraw draws nothing, and no preview picture is kept.
  EXPECT_TRUE(form_->display->pixmap().isNull());
  EXPECT_TRUE(form_->Player.PreviewBitmap.empty());
}

TEST_F(EffectPickerTest, MainWindowClosedDuringTheSlideMakesNoDecoderCall) {
  testqt::LoadFrames(*form_, log_, 100);
  ASSERT_EQ(form_->State.ClipFrameCount, 100);
  OpenDocked();
  ClickMain(Effect(5));
  ASSERT_TRUE(picker_->Sliding());
  const QImage shownBefore = form_->display->pixmap().toImage();
  form_->close();
  // Decoder calls are counted from the moment the window closes. Ticking the slide to its end must
  // add none, and the display must keep its old picture.
  const int callsAtClose = log_.calls;
  TickToEnd();  // the redraw would come now
  EXPECT_EQ(log_.calls, callsAtClose);
  EXPECT_EQ(form_->display->pixmap().toImage(), shownBefore);
  EXPECT_FALSE(picker_->isVisible());
}

TEST_F(EffectPickerTest, TheRedrawAsksTheDecoderForTheCurrentPicture) {
  testqt::LoadFrames(*form_, log_, 100);
  ASSERT_TRUE(form_->Player.SeekAndShow(2'000'000));
  // This records the picture shown by the 2 s seek. The redraw must copy that same picture again
  // rather than decode a new one.
  const int shown = log_.lastCopied;
  OpenDocked();
  ClickMain(Effect(10));  // "Green"
  const int copies = log_.copies;
  const int decodes = log_.decodes;
  TickToEnd();
  EXPECT_EQ(log_.copies, copies + 1);
  EXPECT_EQ(log_.decodes, decodes);  // the same picture, not the next one
  EXPECT_EQ(log_.lastCopied, shown);
  // A one-colour picture through "Green" keeps only its green byte.
  const platform::Rgb colour = testqt::ScriptedSource::ColourOf(shown);
  const QImage display = Shown(form_->display);
  // Pixel (239, 160) is the centre of the 478 x 321 canvas. The green channel sits in bits 8 to 15
  // of a QRgb, so a green value of 200 must read as 0xC800.
  EXPECT_EQ(display.pixel(239, 160) & 0xffffff, static_cast<QRgb>(colour.g) << 8);
}

TEST_F(EffectPickerTest, APreviewPictureIsNotGivenTheEffectTwice) {
  // A second file that cannot be opened leaves the decoder without a picture; the preview
  // picture left from the first one already carries its effect and must not get another.
  form_->OpenVideoFile(QString::fromStdString(testqt::ShortClip()));
  ASSERT_EQ(form_->State.ClipFrameCount, 100);
  ASSERT_FALSE(form_->Player.PreviewBitmap.empty());
  // The failed open leaves the decoder without a picture. The preview picture from the first clip
  // must stay exactly as it was shown.
  ASSERT_FALSE(form_->Player.Source()->OpenFile("/nonexistent/clip.mp4"));
  const QImage shownBefore = Shown(form_->display);
  OpenDocked();
  ClickMain(Effect(4));  // Invert
  TickToEnd();
  EXPECT_EQ(Shown(form_->display), shownBefore);
  EXPECT_EQ(form_->Label11->text(), QStringLiteral("Invert"));
}

TEST_F(EffectPickerTest, WhereWindowsCannotBePlacedThePickerOpensWholeAndUndocked) {
  testqt::LoadFrames(*form_, log_, 100);
  // When windows cannot be placed, the picker skips the slide and the docking.
  picker_->SetWindowsPlaceable(false);
  ClickMain(form_->PipButton1);
  EXPECT_TRUE(picker_->isVisible());
  EXPECT_FALSE(picker_->Sliding());
  EXPECT_FALSE(picker_->SlideTimer->isActive());
  // The mask is the rounded outline of the whole 214 x 544 panel, the same as the last step of a
  // slide out.
  EXPECT_EQ(picker_->mask(), controls::RoundedOutline(QRect(0, 0, 214, 544)));
  EXPECT_FALSE(form_->State.PickerDocked);
  EXPECT_FALSE(form_->PipButton1->isEnabled());
  // Moving the main window leaves the undocked picker where it is.
  const QPoint pickerAt = picker_->pos();
  form_->move(form_->pos() + QPoint(40, 10));
  QCoreApplication::processEvents();
  // An undocked picker does not follow the main window when it moves.
  EXPECT_EQ(picker_->pos(), pickerAt);
  // A choice takes effect at once: name, icon, redraw, closed.
  const int copies = log_.copies;
  ClickMain(Effect(6));
  EXPECT_FALSE(picker_->Sliding());
  EXPECT_EQ(form_->Label11->text(), QStringLiteral("Sharpen"));
  // The redraw happens inside the click itself, so the decoder's copy count rises by one before
  // any tick.
  EXPECT_EQ(log_.copies, copies + 1);
  EXPECT_FALSE(picker_->isVisible());
  EXPECT_TRUE(form_->PipButton1->isEnabled());
  // The close button closes at once too.
  ClickMain(form_->PipButton1);
  ClickMain(picker_->PipButton4);
  EXPECT_FALSE(picker_->isVisible());
  EXPECT_EQ(form_->Label11->text(), QStringLiteral("Sharpen"));
}

TEST(WindowPlacement, PlatformsThatPlaceWindowsAndThePlatformTheProgramAsksFor) {
  struct PlatformCase {
    const char* name;
    bool places;
  };
  const PlatformCase platforms[] = {
      {"xcb", true}, {"offscreen", true}, {"minimal", true}, {"wayland", false}, {"wayland-egl", false}, {"Wayland", false},
  };
  // Only the shown wayland spellings, "Wayland" among them, count as unable to place windows.
  // "xcb", "offscreen" and "minimal" all place them.
  for (const PlatformCase& c : platforms) EXPECT_EQ(app::PlatformPlacesWindows(QLatin1String(c.name)), c.places) << c.name;

  struct EnvCase {
    const char* qpa;
    const char* display;
    const char* chosen;
  };
  // A preferred platform is returned only when QT_QPA_PLATFORM is empty and DISPLAY is set, and
  // then it is "xcb;wayland". Otherwise the empty result leaves the choice to Qt or to the user.
  const EnvCase env[] = {
      {"", ":0", "xcb;wayland"},   // an X display and no choice made: X11
      {"", "", ""},                // no X display: Qt's own choice
      {"wayland", ":0", ""},       // the user's choice stands
      {"offscreen", ":1", ""},
      {"xcb", "", ""},
  };
  for (const EnvCase& c : env) {
    EXPECT_EQ(app::PreferredPlatform(QByteArray(c.qpa), QByteArray(c.display)), QByteArray(c.chosen))
        << "QT_QPA_PLATFORM=" << c.qpa << " DISPLAY=" << c.display;
  }
  // MainPosForPicker undoes DockedPickerPos: 100 + 805 - 1 = 904, and back again.
  EXPECT_EQ(app::DockedPickerPos({100, 80}, 805), QPoint(904, 80));
  EXPECT_EQ(app::MainPosForPicker({904, 80}, 805), QPoint(100, 80));
}

TEST_F(EffectPickerTest, EscClosesThePickerAsItsCloseButtonDoes) {
  const struct {
    const char* what;
    bool onAButton;  // the key goes to a focused effect button, else to the panel itself
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool closes;
  } cases[] = {
      {"Esc on the panel", false, Qt::Key_Escape, Qt::NoModifier, true},
      {"Esc on a focused button", true, Qt::Key_Escape, Qt::NoModifier, true},
      {"Shift+Esc", false, Qt::Key_Escape, Qt::ShiftModifier, false},
      {"a letter", false, Qt::Key_X, Qt::NoModifier, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenDocked();
    ASSERT_TRUE(picker_->isVisible());
    // The picker is made the active window, so the key click goes to it and not to the main
    // window.
    picker_->activateWindow();
    QApplication::setActiveWindow(picker_);
    QWidget* target = picker_;
    if (c.onAButton) {
      Effect(3)->setFocus(Qt::TabFocusReason);
      target = Effect(3);
    }
    QTest::keyClick(target, c.key, c.modifiers);
    // Only plain Esc starts the slide in. Shift+Esc and a letter leave the picker docked and
    // still.
    EXPECT_EQ(picker_->Sliding(), c.closes);
    TickToEnd();
    EXPECT_EQ(picker_->isVisible(), !c.closes);
    EXPECT_EQ(form_->Label11->text(), QStringLiteral("None")) << "Esc chooses no effect";
    // A picker left open is closed with its button, so the next case's OpenDocked starts from a
    // closed picker.
    if (picker_->isVisible()) {
      ClickMain(picker_->PipButton4);
      TickToEnd();
    }
    ASSERT_FALSE(picker_->isVisible());
  }
}

}  // namespace
