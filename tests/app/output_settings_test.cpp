// The output settings panel as a user works it: the size list, width and height with the
// kept proportion, pictures per second and the layout.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>

#include "app/main_form.h"
#include "loaded_form.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "watchdog.h"

namespace {

using app::TForm1;

class OutputSettingsTest : public ::testing::Test {
 public:
  void SetUp() override {
    testqt::App();
    form_ = std::make_unique<TForm1>();
    form_->show();
    // Activating the window lets focus changes take effect, which the focus test reads through
    // focusWidget.
    form_->activateWindow();
  }
  // A clip of this size loaded: the sizes as the load leaves them (its own, proportion kept).
  void ClipOfSize(int width, int height) {
    form_->State.ClipWidth = width;
    form_->State.ClipHeight = height;
    // Picking Original Size copies the clip's width and height into the two fields, as the load
    // does.
    PickSize(0);
  }
  // Picks an item of the size list with the keyboard, as a user can.
  void PickSize(int index) {
    form_->ComboBox2->setFocus();
    if (form_->ComboBox2->currentIndex() == index) {
      // Picking the shown item again still runs the list's handler.
      emit form_->ComboBox2->activated(index);
      return;
    }
    // The size list has two items, so one arrow step always reaches the other one.
    QTest::keyClick(form_->ComboBox2, index > form_->ComboBox2->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
  }
  // Replaces a spin field's text by typing and commits it with Enter.
  static void Type(QAbstractSpinBox* field, const QString& text, bool enter = true) {
    field->setFocus();
    // Selecting everything first makes the typed digits replace the old value rather than insert
    // into it.
    field->selectAll();
    QTest::keyClicks(field, text);
    if (enter) QTest::keyClick(field, Qt::Key_Return);
  }
  testqt::Watchdog watchdog_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(OutputSettingsTest, TypedWidthSettlesWithTheKeptProportion) {
  struct Case {
    int clipWidth;
    int clipHeight;
    bool typeWidth;
    const char* typed;
    int width;
    int height;
  };
  const Case cases[] = {
      {720, 480, true, "101", 100, 67},     // 67 x 1.5 = 100.5 goes to the even 100
      {720, 480, true, "300", 300, 200},
      {720, 480, false, "67", 100, 67},     // 100.5 -> 100
      {1280, 720, true, "640", 640, 360},
      {1280, 720, false, "100", 178, 100},  // 177.78 -> 178, which gives 100.1 -> 100 back
      {640, 480, true, "10000", 10000, 7500},
      {480, 640, true, "9000", 7500, 10000},  // the height is kept at the field's maximum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clipWidth << "x" << c.clipHeight << " typed " << c.typed);
    // A fresh form for each case, so no ratio or size from an earlier case carries over.
    form_ = std::make_unique<TForm1>();
    form_->show();
    ClipOfSize(c.clipWidth, c.clipHeight);
    ASSERT_EQ(form_->pic_width->value(), c.clipWidth);
    ASSERT_EQ(form_->pic_height->value(), c.clipHeight);
    QSpinBox* field = c.typeWidth ? form_->pic_width : form_->pic_height;
    // Left uncommitted so the lines below can check that the other side has not yet moved.
    Type(field, QLatin1String(c.typed), false);
    // Nothing follows while the digits are being typed...
    EXPECT_EQ(form_->pic_width->value() + form_->pic_height->value(),
              c.typeWidth ? c.clipHeight + form_->pic_width->value() : c.clipWidth + form_->pic_height->value());
    // The side not typed into still holds the clip's value.
    EXPECT_EQ((c.typeWidth ? form_->pic_height : form_->pic_width)->value(), c.typeWidth ? c.clipHeight : c.clipWidth);
    // ...and everything settles once they are committed.
    QTest::keyClick(field, Qt::Key_Return);
    // For 480 x 640 typed 9000: the height would be 12000, is held at the 10000 maximum, and the
    // width follows as 10000 x 0.75 = 7500.
    EXPECT_EQ(form_->pic_width->value(), c.width);
    EXPECT_EQ(form_->pic_height->value(), c.height);
  }
}

TEST_F(OutputSettingsTest, SizeListCaptionAndUserDefined) {
  struct Step {
    const char* what;
    std::function<void(OutputSettingsTest&)> act;
    const char* listShows;
    int width;
    int height;
    const char* caption;
    bool constrain;
  };
  // The steps run in order on one form, each starting from the state the previous step left.
  auto& self = *this;
  const Step steps[] = {
      {"a 1280 x 720 clip", [](OutputSettingsTest& t) { t.ClipOfSize(1280, 720); }, "Original Size", 1280, 720,
       "  Constrain Proportion  1.78 : 1", true},
      {"a key in the width shows User-defined and keeps the typed value",
       [](OutputSettingsTest& t) { Type(t.form_->pic_width, QStringLiteral("800"), false); }, "User-defined", 1280, 720,
       "  Constrain Proportion  1.78 : 1", true},
      {"the typed width is committed", [](OutputSettingsTest& t) { QTest::keyClick(t.form_->pic_width, Qt::Key_Return); },
       "User-defined", 800, 450, "  Constrain Proportion  1.78 : 1", true},
      {"Original Size restores the clip's size", [](OutputSettingsTest& t) { t.PickSize(0); }, "Original Size", 1280, 720,
       "  Constrain Proportion  1.78 : 1", true},
      {"unchecking frees the two sides", [](OutputSettingsTest& t) { QTest::mouseClick(t.form_->CheckBox5, Qt::LeftButton, {}, QPoint(8, 10)); },
       "Original Size", 1280, 720, "  Constrain Proportion", false},
      {"a free width leaves the height", [](OutputSettingsTest& t) { Type(t.form_->pic_width, QStringLiteral("500")); },
       "User-defined", 500, 720, "  Constrain Proportion", false},
      {"checking again keeps the current ratio", [](OutputSettingsTest& t) { QTest::mouseClick(t.form_->CheckBox5, Qt::LeftButton, {}, QPoint(8, 10)); },
       "User-defined", 500, 720, "  Constrain Proportion  .69 : 1", true},
      {"that ratio drives the other side", [](OutputSettingsTest& t) { Type(t.form_->pic_height, QStringLiteral("360")); },
       "User-defined", 250, 360, "  Constrain Proportion  .69 : 1", true},
      {"User-defined also resets to the clip's size", [](OutputSettingsTest& t) { t.PickSize(1); }, "User-defined", 1280,
       720, "  Constrain Proportion  1.78 : 1", true},
      {"Tab only moves on", [](OutputSettingsTest& t) {
         // Returning to Original Size first puts the height back at 720, so the expected values
         // show that Tab changed nothing.
         t.PickSize(0);
         t.form_->pic_height->setFocus();
         QTest::keyClick(t.form_->pic_height, Qt::Key_Tab);
       },
       "Original Size", 1280, 720, "  Constrain Proportion  1.78 : 1", true},
      {"an arrow key counts as a key", [](OutputSettingsTest& t) {
         t.form_->pic_height->setFocus();
         // Up raises the height from 720 to 721, and the kept ratio gives 721 x 1.778 = 1281.8,
         // shown as 1282.
         QTest::keyClick(t.form_->pic_height, Qt::Key_Up);
       },
       "User-defined", 1282, 721, "  Constrain Proportion  1.78 : 1", true},
  };
  // The ".69 : 1" caption is 500 / 720 = 0.694 with no leading zero; a height of 360 then gives a
  // width of 250.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(self);
    EXPECT_EQ(form_->ComboBox2->currentText(), QLatin1String(s.listShows));
    EXPECT_EQ(form_->pic_width->value(), s.width);
    EXPECT_EQ(form_->pic_height->value(), s.height);
    EXPECT_EQ(form_->CheckBox5->text(), QLatin1String(s.caption));
    EXPECT_EQ(form_->State.ConstrainActive, s.constrain);
  }
}

TEST_F(OutputSettingsTest, UserDefinedPutsTheFocusIntoTheWidth) {
  ClipOfSize(640, 480);
  // Picking User-defined moves focus into the width field; picking Original Size leaves it on the
  // list, where PickSize put it.
  PickSize(1);
  EXPECT_EQ(form_->ComboBox2->currentText(), QStringLiteral("User-defined"));
  EXPECT_EQ(form_->focusWidget(), form_->pic_width);
  PickSize(0);
  EXPECT_EQ(form_->focusWidget(), form_->ComboBox2);
}

TEST_F(OutputSettingsTest, ALoadTakesTheClipsSizeAndRatioAndKeepsTheOtherSettings) {
  testqt::RecordingDialogs dialogs;
  testqt::SourceLog log;
  struct Case {
    int width;
    int height;
    const char* caption;
  };
  const Case cases[] = {{64, 48, "  Constrain Proportion  1.33 : 1"}, {720, 480, "  Constrain Proportion  1.5 : 1"}};
  // The picture count, rate and filter are set before any load, so the checks below show that a
  // load keeps them.
  Type(form_->row_info, QStringLiteral("4"));
  Type(form_->IPS, QStringLiteral("2"));
  form_->ComboBox1->setCurrentIndex(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // Each load starts from a user-defined size, so the switch back to Original Size is caused by
    // the load.
    Type(form_->pic_width, QStringLiteral("33"));  // a size of the user's, shown as User-defined
    auto source = std::make_unique<testqt::ScriptedSource>(log, testqt::ScriptedSource::Times(50, 25), 25, c.width, c.height);
    form_->Player.SetPreviewSource(std::move(source));
    form_->OpenVideoFile(QStringLiteral("clip.mp4"));
    ASSERT_EQ(form_->State.ClipFrameCount, 50);
    EXPECT_EQ(form_->ComboBox2->currentText(), QStringLiteral("Original Size"));
    EXPECT_EQ(form_->pic_width->value(), c.width);
    EXPECT_EQ(form_->pic_height->value(), c.height);
    EXPECT_EQ(form_->CheckBox5->text(), QLatin1String(c.caption));
    EXPECT_TRUE(form_->State.ConstrainActive);
    EXPECT_EQ(form_->total_info->text(), QStringLiteral("Total about:4 frames."));  // 2 s at 2 per second: 0 .. 1.5 s
    // Typing the row count earlier selected TV Wall, and the loads leave that choice alone.
    EXPECT_TRUE(form_->RadioButton2->isChecked());
    EXPECT_EQ(form_->row_info->value(), 4);
    EXPECT_EQ(form_->ComboBox1->currentIndex(), 2);
  }
}

TEST_F(OutputSettingsTest, BeforeAnyVideoAHeightWritesAWidthOfZero) {
  // No clip has been loaded, so the kept ratio is zero.
  ASSERT_EQ(form_->State.ProportionRatio, 0.0);
  Type(form_->pic_height, QStringLiteral("50"));
  EXPECT_EQ(form_->pic_height->value(), 50);
  // The height times a zero ratio writes a width of zero.
  EXPECT_EQ(form_->pic_width->value(), 0);
  // A width with no ratio writes nothing.
  Type(form_->pic_width, QStringLiteral("80"));
  EXPECT_EQ(form_->pic_width->value(), 80);
  EXPECT_EQ(form_->pic_height->value(), 50);
}

TEST_F(OutputSettingsTest, EditingTheWallSelectsTvWallAndGeneralKeepsTheValues) {
  struct Case {
    const char* field;
    const char* typed;
    int value;
  };
  const Case cases[] = {{"row_info", "3", 3}, {"col_info", "12", 12}, {"space_info", "0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // A fresh form for each case, so General is checked again before the field is typed into.
    form_ = std::make_unique<TForm1>();
    form_->show();
    ASSERT_TRUE(form_->RadioButton1->isChecked());
    auto* field = form_->findChild<QSpinBox*>(QLatin1String(c.field));
    ASSERT_NE(field, nullptr);
    Type(field, QLatin1String(c.typed));
    EXPECT_TRUE(form_->RadioButton2->isChecked());
    EXPECT_FALSE(form_->RadioButton1->isChecked());
    QTest::mouseClick(form_->RadioButton1, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_TRUE(form_->RadioButton1->isChecked());
    // Going back to General keeps the typed wall value rather than resetting it.
    EXPECT_EQ(field->value(), c.value);
  }
}

TEST_F(OutputSettingsTest, ImagesPerSecondUpdatesTheEstimate) {
  struct Case {
    std::int64_t rangeStart;
    std::int64_t rangeEnd;
    const char* typed;
    const char* total;
    std::int32_t count;
    bool withVideo;  // a clip of 20 s at 25 frames per second is loaded
  };
  // Times are in units where 1'000'000 is one second. The total counts a picture at both ends when
  // the end falls on one: 2 s at 5 per second gives 10 plus 1, 11. A 10 to 20 s range at 2 per
  // second gives 20, because the 20 s clip has no picture at 20 s.
  const Case cases[] = {
      {0, 0, "2", "Total about:0 frames.", 0, false},  // no video yet: nothing to make
      // The end is a picture of the clip: 0, 0.4 .. 10 s.
      {0, 10'000'000, "2.5", "Total about:26 frames.", 25, true},
      {12'000'000, 14'000'000, "5", "Total about:11 frames.", 10, true},
      {0, 10'000'000, "0.1", "Total about:2 frames.", 1, true},
      {10'000'000, 20'000'000, "2", "Total about:20 frames.", 20, true},  // no picture at 20 s
  };
  testqt::RecordingDialogs dialogs;
  testqt::SourceLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The clip is loaded once, on the first case that needs it, and is reused by the later cases.
    if (c.withVideo && form_->State.ClipFrameCount == 0) {
      form_->Player.SetPreviewSource(std::make_unique<testqt::ScriptedSource>(log, testqt::ScriptedSource::Times(500, 25), 25, 64, 48));
      form_->OpenVideoFile(QStringLiteral("clip.mp4"));
      ASSERT_EQ(form_->State.ClipFrameCount, 500);
    }
    form_->State.RangeStart = c.rangeStart;
    form_->State.RangeEnd = c.rangeEnd;
    // The value is moved away first so that typing the case's value counts as a change.
    form_->IPS->setValue(7);  // a value no case types, so the typed one is a change
    Type(form_->IPS, QLatin1String(c.typed));
    EXPECT_EQ(form_->total_info->text(), QLatin1String(c.total));
    EXPECT_EQ(form_->State.RangeFrameCount, c.count);
  }
}

}  // namespace
