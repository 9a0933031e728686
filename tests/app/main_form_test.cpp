/*
 * Tests for the main window, each run against a newly built and shown TForm1. A table of every
 * named control checks its class, enabled and visible state, geometry, text and tooltip. Further
 * tests cover initial state, layout overlap, the close sequence, the title-bar buttons, the shell
 * commands, docking and centring. Controls are located by objectName through findChild, and clicks
 * go through QTest so each button's own click handling runs. The shell_ recorder keeps the URLs
 * opened and files shown, and the tests read these back to see what the desktop was asked to do.
 */
#include "app/main_form.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/about_form.h"
#include "app/build_settings.h"
#include "app/window_placement.h"
#include "controls/pip_button.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "recording_shell.h"

namespace {

using app::TForm1;

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called before the form is built, so it runs ahead of any widget creation.
    testqt::App();
    form_ = std::make_unique<TForm1>();
    // Showing the form is what the placement, visibility and close tests rely on; the centring
    // test checks the position this show produces.
    form_->show();
  }
  template <typename T = QWidget>
  T* Find(const char* name) {
    // findChild searches every descendant, not just direct children, and yields null when no
    // object has that name or it is not a T.
    return form_->findChild<T*>(QLatin1String(name));
  }
  void Click(const char* name) {
    auto* button = Find<controls::TPipButton>(name);
    // ASSERT_NE in a void helper returns only from Click, so the calling test carries on after a
    // missing button has been reported.
    ASSERT_NE(button, nullptr) << name;
    // The point (3, 3) lies inside the button, so the press and release count as a click on it.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
  }

  // Declared before form_, so it is destroyed after the form, and the form is torn down while the
  // recorder still exists.
  testqt::RecordingShell shell_;
  std::unique_ptr<TForm1> form_;
};

// The text a control shows, whatever its kind.
QString TextOf(QWidget* widget) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  // Numeric fields are compared as QString::number text, so an IPS value of 1.0 reads as "1" and
  // matches the table.
  if (auto* spin = qobject_cast<QSpinBox*>(widget)) return QString::number(spin->value());
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) return QString::number(spin->value());
  // Frames, paint boxes and other kinds yield an empty string; their table rows leave the text
  // null, so this result is never compared.
  return {};
}

// One row of the expected layout; kind is matched with QObject::inherits, so a namespaced class
// must be written as its meta-object names it.
struct ControlRow {
  const char* name;
  const char* kind;     // class the control must inherit
  QRect geometry;       // checked when valid
  bool enabled;
  bool visible;
  const char* text;     // checked when not null
  const char* hint;     // checked when not null
};

// A default QRect is invalid (its right and bottom lie left of and above its origin), so rows
// using kAny skip the geometry check.
const QRect kAny;

const ControlRow kControls[] = {
    {"MAIN_IMAGE", "QLabel", {0, 0, 805, 546}, true, true, nullptr, nullptr},
    {"MIN_BUTTON", "controls::TPipButton", kAny, true, true, nullptr, nullptr},
    {"EXIT_BUTTON", "controls::TPipButton", kAny, true, true, nullptr, nullptr},
    {"HELP_BUTTON", "controls::TPipButton", kAny, true, true, nullptr, nullptr},
    {"ABOUT_BUTTON", "controls::TPipButton", kAny, true, true, nullptr, nullptr},
    {"HOME_BUTTON", "controls::TPipButton", kAny, true, true, nullptr, nullptr},
    {"EMAIL_BUTTON", "controls::TPipButton", kAny, true, true, nullptr, nullptr},
    {"PipButton3", "controls::TPipButton", kAny, false, true, nullptr, nullptr},
    {"path", "QLineEdit", kAny, true, true, "Please click \"Load Video\" to start.", nullptr},
    {"OPEN_BUTTON", "controls::TPipButton", kAny, true, true, nullptr, nullptr},
    {"Panel3", "QFrame", kAny, true, true, nullptr, nullptr},
    {"display", "QLabel", {0, 0, 478, 321}, true, true, nullptr, nullptr},
    {"PLAY_BUTTON", "controls::TPipButton", kAny, false, true, nullptr, "Play"},
    {"PAUSE_BUTTON", "controls::TPipButton", kAny, false, true, nullptr, "Pause"},
    {"STOP_BUTTON", "controls::TPipButton", kAny, false, true, nullptr, "Stop"},
    {"PREV_BUTTON", "controls::TPipButton", kAny, false, true, nullptr, "Previous frame"},
    {"NEXT_BUTTON", "controls::TPipButton", kAny, false, true, nullptr, "Next frame"},
    {"CAP_BUTTON", "controls::TPipButton", kAny, false, true, nullptr, "Capture"},
    {"PaintBox1", "controls::TPaintBox", {282, 431, 219, 15}, true, true, nullptr, nullptr},
    {"Image1", "QLabel", {282, 431, 219, 15}, true, false, nullptr, nullptr},
    {"Image2", "QLabel", {282, 431, 1, 15}, true, false, nullptr, nullptr},
    {"Panel1", "QFrame", {282, 412, 11, 18}, true, true, nullptr, nullptr},
    {"Panel2", "QFrame", {489, 412, 11, 18}, true, true, nullptr, nullptr},
    {"work_image", "QLabel", {293, 419, 195, 4}, true, false, nullptr, nullptr},
    {"SpeedButton1", "QPushButton", kAny, true, true, "Start", "Set Start"},
    {"SpeedButton2", "QPushButton", kAny, true, true, "End", "Set End"},
    {"SH_EDIT", "QLineEdit", kAny, true, true, "00", nullptr},
    {"SM_EDIT", "QLineEdit", kAny, true, true, "00", nullptr},
    {"SS_EDIT", "QLineEdit", kAny, true, true, "00", nullptr},
    {"EH_EDIT", "QLineEdit", kAny, true, true, "00", nullptr},
    {"EM_EDIT", "QLineEdit", kAny, true, true, "00", nullptr},
    {"ES_EDIT", "QLineEdit", kAny, true, true, "00", nullptr},
    {"duration_info", "QLabel", kAny, true, true, " ", nullptr},
    {"frame_info", "QLabel", kAny, true, true, " ", nullptr},
    {"size_info", "QLabel", kAny, true, true, " ", nullptr},
    {"aspect_info", "QLabel", kAny, true, true, " ", nullptr},
    {"fps_info", "QLabel", kAny, true, true, " ", nullptr},
    {"work_info", "QLabel", kAny, true, true, " ", nullptr},
    {"ComboBox2", "QComboBox", kAny, true, true, "Original Size", nullptr},
    {"pic_width", "QSpinBox", kAny, true, true, "0", nullptr},
    {"pic_height", "QSpinBox", kAny, true, true, "0", nullptr},
    {"CheckBox5", "QCheckBox", kAny, true, true, "Constrain Proportion", nullptr},
    {"ComboBox1", "QComboBox", kAny, true, true, "Sharpen", nullptr},
    {"IPS", "QDoubleSpinBox", kAny, true, true, "1", nullptr},
    {"total_info", "QLabel", kAny, true, true, " ", nullptr},
    {"RadioButton1", "QRadioButton", kAny, true, true, "General", nullptr},
    {"RadioButton2", "QRadioButton", kAny, true, true, "TV Wall", nullptr},
    {"row_info", "QSpinBox", kAny, true, true, "5", nullptr},
    {"col_info", "QSpinBox", kAny, true, true, "5", nullptr},
    {"space_info", "QSpinBox", kAny, true, true, "8", nullptr},
    {"RUN_BUTTON", "controls::TPipButton", kAny, false, true, nullptr, nullptr},
    {"Bevel1", "QFrame", kAny, true, true, nullptr, nullptr},
    {"effects_Image", "QLabel", kAny, true, true, nullptr, nullptr},
    {"Label11", "QLabel", kAny, true, true, "None", nullptr},
    {"PipButton1", "controls::TPipButton", kAny, true, true, nullptr, nullptr},
    {"Image5", "QLabel", kAny, true, false, nullptr, nullptr},
    {"main_button3", "QLabel", kAny, true, false, nullptr, nullptr},
};

TEST_F(MainFormTest, EveryControlOfTheLayoutIsInPlaceWithItsInitialState) {
  EXPECT_EQ(form_->size(), QSize(805, 546));
  EXPECT_TRUE(form_->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Velmora Mottlecast Converter"));
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.name);
    QWidget* widget = Find(row.name);
    // ASSERT ends the whole test here, because the lines below would dereference a null widget.
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->inherits(row.kind)) << widget->metaObject()->className();
    EXPECT_EQ(widget->isEnabled(), row.enabled);
    // isVisibleTo asks whether the widget would be shown with the form, so the hidden pictures
    // such as Image1 read false however the form itself stands.
    EXPECT_EQ(widget->isVisibleTo(form_.get()), row.visible);
    if (row.geometry.isValid()) {
      EXPECT_EQ(widget->geometry(), row.geometry);
    }
    if (row.text) {
      EXPECT_EQ(TextOf(widget), QString::fromUtf8(row.text));
    }
    if (row.hint) {
      EXPECT_EQ(widget->toolTip(), QString::fromUtf8(row.hint));
    }
  }
  EXPECT_EQ(Find("Panel3")->size(), QSize(478, 319));
  EXPECT_EQ(Find("path")->width(), 332);
  EXPECT_TRUE(Find<QLineEdit>("path")->isReadOnly());
  EXPECT_EQ(Find("effects_Image")->size(), QSize(20, 20));
  EXPECT_EQ(Find("SpeedButton1")->size(), QSize(30, 16));
  EXPECT_EQ(Find("SpeedButton2")->size(), QSize(30, 16));
  for (const char* field : {"SH_EDIT", "SM_EDIT", "SS_EDIT", "EH_EDIT", "EM_EDIT", "ES_EDIT"}) {
    EXPECT_EQ(Find<QLineEdit>(field)->maxLength(), 2) << field;
  }
  EXPECT_EQ(Find<QComboBox>("ComboBox2")->count(), 2);
  const QStringList filters = {QStringLiteral("Smooth"), QStringLiteral("Sharpen"), QStringLiteral("Sawtooth")};
  // Only the first three items are compared; the list's item count is not checked.
  for (int i = 0; i < filters.size(); ++i) EXPECT_EQ(Find<QComboBox>("ComboBox1")->itemText(i), filters[i]);
  EXPECT_TRUE(Find<QCheckBox>("CheckBox5")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>("RadioButton1")->isChecked());
  EXPECT_FALSE(Find<QRadioButton>("RadioButton2")->isChecked());
  EXPECT_EQ(Find<QSpinBox>("pic_width")->maximum(), 10000);
  EXPECT_EQ(Find<QSpinBox>("row_info")->minimum(), 1);
  EXPECT_EQ(Find<QSpinBox>("space_info")->minimum(), 0);
  EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>("IPS")->minimum(), 0.1);
  EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>("IPS")->singleStep(), 0.5);
  // The timer starts out stopped even though the form has been shown.
  EXPECT_EQ(form_->Timer1->interval(), 200);
  EXPECT_FALSE(form_->Timer1->isActive());
}

TEST_F(MainFormTest, RangeHandlesCarryTheirHintsAndThePathPromptIsSilver) {
  struct HandleCase {
    const char* panel;
    const char* hint;
  };
  for (const HandleCase& c : {HandleCase{"Panel1", "Start"}, HandleCase{"Panel2", "End"}}) {
    SCOPED_TRACE(c.panel);
    const QList<QLabel*> pictures = Find(c.panel)->findChildren<QLabel*>();
    // findChildren is recursive, so exactly one picture anywhere under the panel is required.
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0]->toolTip(), QString::fromUtf8(c.hint));
    EXPECT_FALSE(pictures[0]->pixmap().isNull());
  }
  auto* path = Find<QLineEdit>("path");
  // Polishing applies the style before the palette is read; otherwise the default text colour
  // could be returned.
  path->ensurePolished();
  EXPECT_EQ(path->palette().color(QPalette::Text), QColor(192, 192, 192));  // silver
}

TEST_F(MainFormTest, StartsWithNoVideoAndAnEmptyFrameList) {
  EXPECT_EQ(form_->State.ClipFrameCount, 0);
  EXPECT_EQ(form_->State.ClipFrameRate, 0);
  EXPECT_EQ(form_->State.ProportionRatio, 0.0);
  EXPECT_TRUE(form_->State.ConstrainActive);
  EXPECT_FALSE(form_->State.SuppressTimeEdits);
  EXPECT_TRUE(form_->State.PlaybackStopped);
  EXPECT_TRUE(form_->State.LastOutputPath.isEmpty());
  EXPECT_TRUE(form_->Conversion.Frames().empty());
  // The trailing slash lets a file name be appended directly, as the help-file URL in the shell
  // test does.
  EXPECT_TRUE(form_->State.AppDir.endsWith(QLatin1Char('/')));
  EXPECT_FALSE(form_->SeekBarBuffer.isNull());
  EXPECT_NE(form_->Player.FAVProbe, nullptr);
}

TEST_F(MainFormTest, VisibleControlsLieInsideTheWindowWithoutOverlapping) {
  std::vector<QWidget*> placed;
  // children() lists only direct children, so widgets nested inside panels are not compared
  // against each other.
  for (QObject* child : form_->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Skips non-widget children such as timers, separate windows and hidden pictures.
    if (!widget || widget->isWindow() || !widget->isVisibleTo(form_.get())) continue;
    // MAIN_IMAGE spans the whole 805 x 546 window and Bevel1 frames the effect controls, so both
    // would overlap others by design; Bevel1 is checked separately below.
    if (widget->objectName() == QLatin1String("MAIN_IMAGE") || widget->objectName() == QLatin1String("Bevel1")) continue;
    placed.push_back(widget);
  }
  // Guards against the loops passing because almost nothing was collected.
  ASSERT_GT(placed.size(), 50u);
  const QRect window = form_->rect();
  const QRect bevel = Find("Bevel1")->geometry();
  for (size_t i = 0; i < placed.size(); ++i) {
    const QRect a = placed[i]->geometry();
    EXPECT_TRUE(window.contains(a)) << placed[i]->objectName().toStdString() << " " << TextOf(placed[i]).toStdString();
    // Each pair is tested once. QRect::intersects is false for rectangles that only touch, so
    // (0,0,10,10) beside (10,0,10,10) passes.
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const QRect b = placed[j]->geometry();
      EXPECT_FALSE(a.intersects(b)) << placed[i]->objectName().toStdString() << "'" << TextOf(placed[i]).toStdString()
                                    << "' overlaps " << placed[j]->objectName().toStdString() << "'"
                                    << TextOf(placed[j]).toStdString() << "'";
    }
  }
  // What stands on the effect's frame stays inside it.
  for (const char* name : {"effects_Image", "Label11"}) EXPECT_TRUE(bevel.contains(Find(name)->geometry())) << name;
}

TEST_F(MainFormTest, CloseStopsPlaybackAndFreesEveryCollectedFrame) {
  // Three frames with the middle one flagged false, so the close must release frames whatever
  // their flag.
  for (int i = 0; i < 3; ++i) form_->Conversion.Frames().push_back({platform::Picture(100, 60, 24), i != 1});
  form_->State.PlaybackStopped = false;
  form_->Timer1->start();
  form_->Player.PreviewBitmap = platform::Picture(64, 48, 32);
  // close() returning true shows the close request was accepted rather than vetoed.
  EXPECT_TRUE(form_->close());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(form_->State.PlaybackStopped);
  EXPECT_FALSE(form_->Timer1->isActive());
  EXPECT_EQ(form_->Player.FAVProbe, nullptr);
  EXPECT_TRUE(form_->Conversion.Frames().empty());
  // A capacity of zero means the storage itself was released, not merely cleared.
  EXPECT_EQ(form_->Conversion.Frames().capacity(), 0u);
  EXPECT_TRUE(form_->Player.PreviewBitmap.empty());
  EXPECT_TRUE(form_->SeekBarBuffer.isNull());
  // Calling the close handler again on already released state must neither fail nor leave anything
  // behind.
  form_->FormCloseQuery();  // a second run finds nothing left to free
  EXPECT_TRUE(form_->Conversion.Frames().empty());
}

TEST_F(MainFormTest, ExitButtonClosesTheWindowThroughTheCloseSequence) {
  form_->Conversion.Frames().push_back({platform::Picture(10, 10, 24), true});
  Click("EXIT_BUTTON");
  EXPECT_FALSE(form_->isVisible());
  // The emptied frame list shows the button went through the same release as a window close.
  EXPECT_TRUE(form_->Conversion.Frames().empty());
}

TEST_F(MainFormTest, MinimiseButtonMinimisesTheWindow) {
  Click("MIN_BUTTON");
  EXPECT_TRUE(form_->windowState() & Qt::WindowMinimized);
}

TEST_F(MainFormTest, ShellCommandsAskTheDesktopForTheirAddresses) {
  Click("HELP_BUTTON");
  Click("HOME_BUTTON");
  Click("EMAIL_BUTTON");
  ASSERT_EQ(shell_.opened.size(), 3u);
  // The opened list keeps click order: the help file as a local-file URL under AppDir, then the
  // home page, then mail.
  EXPECT_EQ(shell_.opened[0], QUrl::fromLocalFile(form_->State.AppDir + QString::fromUtf8(app::build::kHelpFile)));
  EXPECT_EQ(shell_.opened[1], QUrl(QString::fromUtf8(app::build::kHomePage)));
  EXPECT_EQ(shell_.opened[2].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(shell_.opened[2].path(), QString::fromUtf8(app::build::kSupportMail));
  // None of these commands may reveal a file in a file manager.
  EXPECT_TRUE(shell_.shown.empty());
}

TEST_F(MainFormTest, ShowLastOutputOnlyForAnExistingFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A name containing a space checks that the path reaches the shell unchanged.
  const QString written = dir.filePath(QStringLiteral("clip 1.gif"));
  QFile file(written);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  struct Case {
    QString lastOutput;
    bool shown;
  };
  // An empty path, a missing file, a folder, and a real file; only the last is passed on.
  const Case cases[] = {
      {QString(), false},
      {dir.filePath(QStringLiteral("gone.gif")), false},
      {dir.path(), false},  // a folder is not a file
      {written, true},
  };
  // The table above shows PipButton3 disabled at start, and a disabled button would ignore the
  // click.
  form_->PipButton3->setEnabled(true);  // as a generation run does when it sets LastOutputPath
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastOutput.toStdString());
    shell_.shown.clear();
    form_->State.LastOutputPath = c.lastOutput;
    Click("PipButton3");
    // ASSERT stops the case before shown[0] is read when nothing was recorded.
    ASSERT_EQ(shell_.shown.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(shell_.shown[0], written);
    }
  }
}

TEST_F(MainFormTest, ShowLastOutputWithoutAFileManagerNamesTheFile) {
  testqt::RecordingDialogs dialogs;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString written = dir.filePath(QStringLiteral("clip.gif"));
  QFile file(written);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  form_->PipButton3->setEnabled(true);
  form_->State.LastOutputPath = written;
  // With a working shell nothing is shown to the user; with a failing one, a single notice names
  // the file in native separators.
  for (const bool works : {true, false}) {
    SCOPED_TRACE(works);
    dialogs.notices.clear();
    shell_.works = works;
    Click("PipButton3");
    ASSERT_EQ(dialogs.notices.size(), works ? 0u : 1u);
    if (!works) {
      EXPECT_TRUE(dialogs.notices[0].contains(QDir::toNativeSeparators(written))) << dialogs.notices[0].toStdString();
    }
  }
}

TEST_F(MainFormTest, DockedPickerFollowsTheMainWindowsRightEdge) {
  QWidget picker;
  // The lambda stands in for the picker window and moves to whatever point the signal carries.
  QObject::connect(form_.get(), &app::TForm1::DockedPickerMoved, &picker, [&picker](QPoint at) { picker.move(at); });
  picker.move(0, 0);

  form_->State.PickerDocked = false;
  form_->move(120, 80);
  form_->FormMove();
  // While undocked, moving the main window leaves the picker where it was.
  EXPECT_EQ(picker.pos(), QPoint(0, 0));

  form_->State.PickerDocked = true;
  form_->move(140, 90);
  form_->FormMove();
  // The position is read back from the form rather than reusing 140, 90. The picker's left edge
  // lies at the form's right edge (805 wide) less the overlap, at the same top.
  EXPECT_EQ(picker.pos(), QPoint(form_->x() + 805 - app::kPickerDockOverlap, form_->y()));
  EXPECT_TRUE(form_->State.PickerDocked);
}

TEST_F(MainFormTest, CentredOnTheScreenEveryTimeItIsShown) {
  const QPoint centre = app::CentredOn(form_->screen()->geometry(), form_->size());
  EXPECT_EQ(form_->pos(), centre);
  // Moving off centre and then hiding and showing again proves centring happens on every show, not
  // only the first.
  form_->move(centre + QPoint(37, 11));
  form_->hide();
  form_->show();
  EXPECT_EQ(form_->pos(), centre);
}

TEST_F(MainFormTest, AboutButtonNeedsNoAboutBoxToBeSafe) {
  ASSERT_EQ(form_->about_form, nullptr);
  // With no about box attached, the click must leave the main window open and the test running.
  Click("ABOUT_BUTTON");  // nothing to show, nothing fails
  EXPECT_TRUE(form_->isVisible());
}

}  // namespace
