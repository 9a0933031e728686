// The output window as a user drives it: settings file, delay and repeats, strip, start and stop.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QUrl>
#include <QGroupBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "conversion_fixture.h"
#include "gif_reader.h"
#include "modal_helpers.h"

namespace {

using testqt::ConversionFixture;

class RunFormTest : public ConversionFixture {
 protected:
  // A strip from the small clip: IPS 5 over 0..1 s gives 10 entries, 6 included.
  void ExtractSmall() {
    OpenClip(testqt::SmallClip());
    Extract(5, 0, 1'000'000);
  }
  void WriteIni(const QString& text) {
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    // QSettings keeps what it read of a file while its size and time look the same; two writes
    // within a millisecond could be taken for one, so each write has a length of its own.
    file.write("; " + QByteArray(++writes_, 'x') + "\n");
  }
  int writes_ = 0;
  // Runs the generation with the start button into a fresh folder; returns that folder.
  QString StartInto(const QString& folder) {
    Run().RadioButton2->setChecked(true);
    Run().Edit1->setText(folder);
    Click(Run().PipButton1);
    return folder;
  }
  static QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

// Nothing may hang over a panel's edge or its rounded corners: the gauge and the start button
// sit at the bottom of the settings panel, the format pages change what else is shown.
TEST_F(RunFormTest, EveryControlSitsInsideItsPanelOnEveryFormatPage) {
  Run().show();
  const QRect panels[] = {app::TRUN_FORM::StripPanel(), app::TRUN_FORM::SettingsPanel()};
  // One pixel of outline and a little air inside it.
  constexpr int kInset = 3;
  for (int format = 0; format < Run().ComboBox1->count(); ++format) {
    Choose(Run().ComboBox1, format);
    for (QWidget* child : Run().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!child->isVisible() || child == Run().Image1 || child == Run().PipButton2) continue;
      const bool inside = std::any_of(std::begin(panels), std::end(panels), [&](const QRect& panel) {
        return panel.adjusted(kInset, kInset, -kInset, -kInset).contains(child->geometry());
      });
      EXPECT_TRUE(inside) << "format " << format << ": " << child->objectName().toStdString() << " at "
                          << child->x() << "," << child->y() << " " << child->width() << "x" << child->height();
    }
  }
}

TEST_F(RunFormTest, WithoutSetupIniTheWindowOpensWithItsDefaults) {
  Run().show();
  EXPECT_EQ(Run().Edit1->text(), QString());
  EXPECT_TRUE(Run().RadioButton1->isChecked());
  EXPECT_FALSE(Run().Edit1->isEnabled());
  EXPECT_FALSE(Run().openfolderbutton->isEnabled());
  EXPECT_EQ(Run().ComboBox1->currentIndex(), 0);
  EXPECT_EQ(Run().ComboBox1->currentText(), QStringLiteral("Animated GIF (*.gif)"));
  EXPECT_TRUE(Run().gif_setup->isVisible());
  EXPECT_EQ(Run().gif_setup->pos(), QPoint(120, 450));
  EXPECT_EQ(Run().ani_delay->text(), QStringLiteral("0.1"));
  EXPECT_EQ(Run().ani_delay1->currentText(), QStringLiteral("0.1 Sec."));
  EXPECT_EQ(Run().CycleTimes->currentText(), QStringLiteral("Always cycling"));
  EXPECT_EQ(Run().ComboBox2->currentText(), QStringLiteral("Best Quality (slowest)"));
  EXPECT_TRUE(Run().DitherColor->isChecked());
  EXPECT_EQ(Run().size(), QSize(476, 640));
  EXPECT_EQ(Run().ScrollBox1->size(), QSize(427, 95));
  EXPECT_EQ(Run().PaintBox3->size(), QSize(100, 75));
  EXPECT_FALSE(QFile::exists(IniPath()));  // reading never creates the file
}

TEST_F(RunFormTest, SavedSettingsAreReadBack) {
  struct Row {
    const char* ini;
    const char* folder;
    bool toFolder;
    int format;
    const char* box;  // the option box shown, or null for none
  };
  const Row rows[] = {
      {"[Setup]\nOutputDir=/data/gifs\nOutputOption=1\nOutputFormat=2\n", "/data/gifs", true, 2, "jpeg_setup"},
      {"[Setup]\nOutputDir=/x\nOutputOption=0\nOutputFormat=5\n", "/x", false, 5, "TIF_SETUP"},
      {"[Setup]\nOutputOption=yes\nOutputFormat=8\n", "", true, 8, "ICO_SETUP"},
      {"[Setup]\nOutputFormat=7\n", "", false, 7, nullptr},
      {"[Setup]\nOutputFormat=12\n", "", false, 0, "gif_setup"},   // outside the list: the first format
      {"[Setup]\nOutputFormat=-1\n", "", false, 0, "gif_setup"},
      {"[Setup]\nOutputFormat=two\n", "", false, 0, "gif_setup"},
      {"[Other]\nOutputFormat=3\n", "", false, 0, "gif_setup"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ini);
    WriteIni(QString::fromUtf8(row.ini));
    Run().show();
    EXPECT_EQ(Run().Edit1->text(), QString::fromUtf8(row.folder));
    EXPECT_EQ(Run().RadioButton2->isChecked(), row.toFolder);
    EXPECT_EQ(Run().RadioButton1->isChecked(), !row.toFolder);
    EXPECT_EQ(Run().Edit1->isEnabled(), row.toFolder);
    EXPECT_EQ(Run().openfolderbutton->isEnabled(), row.toFolder);
    EXPECT_EQ(Run().ComboBox1->currentIndex(), row.format);
    for (QGroupBox* box : Run().findChildren<QGroupBox*>())
      EXPECT_EQ(box->isVisible(), row.box && box->objectName() == QLatin1String(row.box)) << box->objectName().toStdString();
    Run().hide();
  }
}

// A click on the radio button that is already checked keeps it checked, whatever other choice
// of the window is checked: the window holds several sets of radio buttons (destination, the
// format pages' colours and sizes) and a click in one set must never empty it or touch another.
TEST_F(RunFormTest, AClickOnACheckedRadioButtonKeepsItsChoice) {
  struct Row {
    const char* ini;
    int format;  // the page shown
    const char* clicked;
  };
  const Row rows[] = {
      {"[Setup]\nOutputOption=1\n", 0, "RadioButton2"},
      {"[Setup]\nOutputOption=0\n", 0, "RadioButton1"},
      {"[Setup]\nOutputOption=1\nOutputFormat=8\n", 8, "ico_256"},
      {"[Setup]\nOutputOption=1\nOutputFormat=8\n", 8, "ico_size_32"},
      {"[Setup]\nOutputOption=0\nOutputFormat=3\n", 3, "bmp_24"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.clicked);
    WriteIni(QString::fromUtf8(row.ini));
    Run().show();
    ASSERT_EQ(Run().ComboBox1->currentIndex(), row.format);
    QList<QRadioButton*> radios = Run().findChildren<QRadioButton*>();
    std::vector<bool> before;
    for (QRadioButton* radio : radios) before.push_back(radio->isChecked());
    auto* clicked = Run().findChild<QRadioButton*>(QString::fromUtf8(row.clicked));
    ASSERT_NE(clicked, nullptr);
    ASSERT_TRUE(clicked->isChecked());
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(6, clicked->height() / 2));
    for (qsizetype i = 0; i < radios.size(); ++i)
      EXPECT_EQ(radios[i]->isChecked(), before[static_cast<std::size_t>(i)]) << radios[i]->objectName().toStdString();
    // The destination the run uses is the one on screen.
    EXPECT_EQ(Run().Edit1->isEnabled(), Run().RadioButton2->isChecked());
    Run().hide();
  }
  // Choosing the other destination still switches.
  WriteIni(QStringLiteral("[Setup]\nOutputOption=1\n"));
  Run().show();
  QTest::mouseClick(Run().RadioButton1, Qt::LeftButton, {}, QPoint(6, Run().RadioButton1->height() / 2));
  EXPECT_TRUE(Run().RadioButton1->isChecked());
  EXPECT_FALSE(Run().RadioButton2->isChecked());
  EXPECT_TRUE(Run().bmp_24->isChecked());
  EXPECT_TRUE(Run().ico_256->isChecked());
}

TEST_F(RunFormTest, ChoosingAFormatShowsItsBoxAndTheGifHintOnlyForAnimatedGif) {
  struct Row {
    int index;
    const char* box;
  };
  const Row rows[] = {{0, "gif_setup"}, {1, nullptr}, {2, "jpeg_setup"}, {3, "bmp_setup"}, {4, "tga_setup"},
                      {5, "TIF_SETUP"}, {6, nullptr},  {7, nullptr},      {8, "ICO_SETUP"}};
  Run().show();
  for (const Row& row : rows) {
    Choose(Run().ComboBox1, row.index);
    for (QGroupBox* box : Run().findChildren<QGroupBox*>())
      EXPECT_EQ(box->isVisible(), row.box && box->objectName() == QLatin1String(row.box)) << row.index;
    for (QLabel* hint : {Run().Label13, Run().Label15, Run().Label16}) EXPECT_EQ(hint->isVisible(), row.index == 0);
  }
  EXPECT_EQ(Run().Label15->text(), QStringLiteral("speed and smaller file size, you can select \"Windows 256 Colors\" or "));
}

TEST_F(RunFormTest, DelayPresetsAndThePreviewInterval) {
  struct Row {
    int preset;
    const char* text;
    int interval;
  };
  const Row rows[] = {{0, "0", 30},   {1, "0.05", 50}, {2, "0.1", 100},  {3, "0.5", 500},
                      {4, "0.8", 800}, {5, "1", 1000}, {6, "2", 2000},   {7, "5", 5000}};
  Run().show();
  for (const Row& row : rows) {
    Choose(Run().ani_delay1, row.preset);
    EXPECT_EQ(Run().ani_delay->text(), QString::fromUtf8(row.text)) << row.preset;
    EXPECT_EQ(Run().Timer2->interval(), row.interval) << row.preset;
  }
  // Typed delays: the 30 ms floor, and 50 ms for what is not a number.
  struct Typed {
    const char* text;
    int interval;
  };
  for (const Typed& typed : {Typed{"0.01", 30}, Typed{"0", 30}, Typed{"1.2.3", 50}, Typed{"", 50}, Typed{"0.25", 250}}) {
    Run().ani_delay->setText(QString::fromUtf8(typed.text));
    EXPECT_EQ(Run().Timer2->interval(), typed.interval) << typed.text;
  }
  // Letters cannot be typed.
  Run().ani_delay->clear();
  QTest::keyClicks(Run().ani_delay, QStringLiteral("a1b.2x"));
  EXPECT_EQ(Run().ani_delay->text(), QStringLiteral("1.2"));
  // Choosing a GIF quality puts the selected preset back into the delay field, as it always did.
  Choose(Run().ani_delay1, 3);
  Run().ani_delay->setText(QStringLiteral("0.25"));
  Choose(Run().ComboBox2, 1);
  EXPECT_EQ(Run().ani_delay->text(), QStringLiteral("0.5"));
  // Every quality, "High Fidelity" too, does the same with whatever preset is selected.
  EXPECT_EQ(Run().ComboBox2->itemText(Run().ComboBox2->count() - 1), QStringLiteral("High Fidelity"));
  const char* const presetTexts[] = {"0", "0.05", "0.1", "0.5", "0.8", "1", "2", "5"};
  for (int quality = 0; quality < Run().ComboBox2->count(); ++quality) {
    const int preset = (quality + 5) % 8;
    Choose(Run().ani_delay1, preset);
    Run().ani_delay->setText(QStringLiteral("0.33"));
    Choose(Run().ComboBox2, quality);
    EXPECT_EQ(Run().ani_delay->text(), QString::fromUtf8(presetTexts[preset])) << quality;
  }
}

// "Real time": the delay field shows one image's delay at the rate, the run gives every
// frame its real-time delay so the GIF lasts as long as the stretch, and a typed delay ends it.
TEST_F(RunFormTest, RealTimeDelaysLastAsLongAsTheStretch) {
  struct Row {
    double rate;
    const char* text;
  };
  for (const Row& row : {Row{15, "0.07"}, Row{5, "0.2"}, Row{50, "0.02"}, Row{100, "0.02"}, Row{0.5, "2"}})
    EXPECT_EQ(app::RealTimeDelayText(row.rate), QString::fromUtf8(row.text)) << row.rate;

  ExtractSmall();
  Run().show();
  const int last = Run().ani_delay1->count() - 1;
  ASSERT_EQ(Run().ani_delay1->itemText(last), QStringLiteral("Real time"));
  Choose(Run().ani_delay1, last);
  EXPECT_EQ(Run().ani_delay->text(), QStringLiteral("0.2"));  // 5 images a second
  EXPECT_TRUE(Run().RealTime);
  ASSERT_EQ(Run().PlanSettings(QString()), output::PlanError::None);
  EXPECT_TRUE(form_->Conversion.Plan().RealTime());

  // A delay typed over it is every frame's delay again.
  Run().ani_delay->setText(QStringLiteral("0.3"));
  EXPECT_FALSE(Run().RealTime);
  ASSERT_EQ(Run().PlanSettings(QString()), output::PlanError::None);
  EXPECT_FALSE(form_->Conversion.Plan().RealTime());

  Choose(Run().ani_delay1, last);
  ASSERT_TRUE(Run().RealTime);
  const QString folder = StartInto(QString::fromStdString(testsupport::MakeTempDir("run-real-time")));
  const QStringList files = FilesIn(folder);
  ASSERT_EQ(files.size(), 1);
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile((folder + "/" + files.front()).toStdString());
  ASSERT_TRUE(gif.ok) << gif.error;
  int total = 0;
  for (const testsupport::DecodedFrame& frame : gif.frames) total += frame.delay;
  // The strip's included frames start at 0 s and end at 1 s (5 a second): 100 hundredths.
  EXPECT_NEAR(total, 100, 1);
  EXPECT_EQ(Run().ani_delay->text(), QStringLiteral("0.2"));  // the run leaves the field as it was
}

TEST_F(RunFormTest, DelayTextForEachPreset) {
  struct Row {
    const char* preset;
    const char* text;
  };
  for (const Row& row : {Row{"No Time Delay", "0"}, Row{"0.05 Sec.", "0.05"}, Row{"1 Sec.", "1"}, Row{"", "0"}})
    EXPECT_EQ(app::DelayTextForPreset(QString::fromUtf8(row.preset)), QString::fromUtf8(row.text)) << row.preset;
}

TEST_F(RunFormTest, DestinationFolderIsExpandedOrRefused) {
  struct Row {
    const char* typed;
    const char* result;  // null: refused
  };
  const Row rows[] = {
      {"~/gifs", "/home/me/gifs"}, {"~", "/home/me"},        {"  /tmp/out  ", "/tmp/out"}, {"", ""},
      {"gifs", nullptr},           {"./gifs", nullptr},      {"~other/x", nullptr},        {"/", "/"},
  };
  for (const Row& row : rows) {
    const std::optional<QString> folder = app::ResolveDestinationFolder(QString::fromUtf8(row.typed), QStringLiteral("/home/me"));
    if (row.result) {
      ASSERT_TRUE(folder.has_value()) << row.typed;
      EXPECT_EQ(*folder, QString::fromUtf8(row.result)) << row.typed;
    } else {
      EXPECT_FALSE(folder.has_value()) << row.typed;
    }
  }
}

TEST_F(RunFormTest, ARelativeFolderIsRefusedWithTheFolderMessage) {
  ExtractSmall();
  Run().show();
  const QString before = QDir::currentPath();
  StartInto(QStringLiteral("relative_out"));
  ASSERT_EQ(dialogs_.sure.size(), 1u);
  EXPECT_EQ(dialogs_.sure[0].mode, app::MessageMode::OkOnly);
  EXPECT_EQ(dialogs_.sure[0].text, QStringLiteral("          Error! current path is disabled!"));
  EXPECT_FALSE(QDir(before).exists(QStringLiteral("relative_out")));
}

TEST_F(RunFormTest, KeysAreWrittenAfterARunKeepingTheOtherKeys) {
  WriteIni(QStringLiteral("[Other]\nkeep=this\n[Setup]\nExtra=1\nOutputFormat=0\n"));
  ExtractSmall();
  Run().show();
  Choose(Run().ComboBox1, 7);  // PNG
  const QString out = folder_ + QStringLiteral("/png");
  StartInto(out);
  EXPECT_EQ(FilesIn(out).size(), 6);
  QSettings ini(IniPath(), QSettings::IniFormat);
  EXPECT_EQ(ini.value(QStringLiteral("Setup/OutputDir")).toString(), out);
  EXPECT_EQ(ini.value(QStringLiteral("Setup/OutputOption")).toString(), QStringLiteral("1"));
  EXPECT_EQ(ini.value(QStringLiteral("Setup/OutputFormat")).toString(), QStringLiteral("7"));
  EXPECT_EQ(ini.value(QStringLiteral("Setup/Extra")).toString(), QStringLiteral("1"));
  EXPECT_EQ(ini.value(QStringLiteral("Other/keep")).toString(), QStringLiteral("this"));
  // The finish question was asked once; its OK is not given, so no folder was opened.
  ASSERT_EQ(dialogs_.sure.size(), 1u);
  EXPECT_EQ(dialogs_.sure[0].mode, app::MessageMode::OkCancel);
  EXPECT_TRUE(shell_.opened.empty());
}

TEST_F(RunFormTest, FinishQuestionOkOpensTheFolder) {
  ExtractSmall();
  Run().show();
  Choose(Run().ComboBox1, 7);
  dialogs_.sureAnswers.push_back(app::MessageAnswer::Ok);
  const QString out = StartInto(folder_ + QStringLiteral("/open"));
  ASSERT_EQ(shell_.opened.size(), 1u);
  EXPECT_EQ(shell_.opened[0], QUrl::fromLocalFile(out));
  EXPECT_EQ(form_->State.LastOutputPath, out + QStringLiteral("/app_bars64x48_10fps5.png"));
  EXPECT_TRUE(form_->PipButton3->isEnabled());
}

// Without a file manager the request fails: the user is told where the files are instead of
// being left with nothing happening.
TEST_F(RunFormTest, AFolderThatCannotBeOpenedIsNamedInANotice) {
  ExtractSmall();
  Run().show();
  Choose(Run().ComboBox1, 7);
  shell_.works = false;
  dialogs_.sureAnswers.push_back(app::MessageAnswer::Ok);
  const QString out = StartInto(folder_ + QStringLiteral("/nofm"));
  ASSERT_EQ(shell_.opened.size(), 1u);
  ASSERT_EQ(dialogs_.notices.size(), 1u);
  EXPECT_TRUE(dialogs_.notices[0].contains(QDir::toNativeSeparators(out))) << dialogs_.notices[0].toStdString();
  EXPECT_EQ(FilesIn(out).size(), 6);
}

TEST_F(RunFormTest, LoopCountsInTheWrittenGif) {
  struct Row {
    int cycle;
    int loop;  // -1: no loop extension
  };
  const Row rows[] = {{0, 0}, {1, 4}, {2, 1}, {3, -1}};
  ExtractSmall();
  Run().show();
  Choose(Run().ComboBox2, 1);  // "Windows 256 Colors"
  for (const Row& row : rows) {
    Choose(Run().CycleTimes, row.cycle);
    const QString out = StartInto(folder_ + QStringLiteral("/loop%1").arg(row.cycle));
    const testsupport::DecodedGif gif = testsupport::DecodeGifFile((out + QStringLiteral("/app_bars64x48_10fps.gif")).toStdString());
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.loopCount, row.loop) << row.cycle;
    EXPECT_EQ(gif.frames.size(), 6u);
  }
}

// Start and Esc pressed while a run goes on stop it: no file, no message, the window stays
// open and idle. Closing the window (its close button or the close box) stops the run too,
// says what was written and closes the window instead of leaving it open with a frozen gauge.
// While the run goes on, the start button is its Stop. The next start runs normally.
TEST_F(RunFormTest, StartCloseOrEscDuringARunStopsItOnce) {
  enum class Press { Start, CloseButton, CloseBox, Esc };
  struct Row {
    Press press;
    int format;        // ComboBox1's index
    bool closes;       // the window closes and says what was written
  };
  const Row rows[] = {
      {Press::Start, 0, false},       {Press::Esc, 0, false},
      {Press::CloseButton, 0, true},  {Press::CloseBox, 0, true},
      {Press::CloseBox, 7, true},  // PNG: the pictures written before the stop stay and are counted
  };
  ExtractSmall();
  Choose(Run().ComboBox2, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.press) * 10 + row.format);
    Run().show();
    Choose(Run().ComboBox1, row.format);
    dialogs_.sure.clear();
    bool stripDisabled = false;
    QString buttonDuringRun;
    QTimer::singleShot(0, &Run(), [&] {
      stripDisabled = !Run().PipButton3->isEnabled() && !Run().PipButton12->isEnabled();
      buttonDuringRun = Run().PipButton1->accessibleName();
      switch (row.press) {
        case Press::Start: Click(Run().PipButton1); break;
        case Press::CloseButton: Click(Run().PipButton2); break;
        case Press::CloseBox: Run().close(); break;
        case Press::Esc: QTest::keyClick(&Run(), Qt::Key_Escape); break;
      }
    });
    const QString out = StartInto(folder_ + QStringLiteral("/stop%1_%2").arg(static_cast<int>(row.press)).arg(row.format));
    EXPECT_TRUE(stripDisabled);
    EXPECT_EQ(buttonDuringRun, QStringLiteral("Stop"));
    EXPECT_EQ(Run().PipButton1->accessibleName(), QStringLiteral("Start"));
    EXPECT_EQ(Run().LastResult.Outcome, output::GenerationOutcome::Cancelled);
    const QStringList files = FilesIn(out);
    if (row.format == 0) EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(files.size(), static_cast<int>(Run().LastResult.Written.size()));
    EXPECT_FALSE(form_->Conversion.State().GenerationRunning);
    EXPECT_TRUE(Run().PipButton3->isEnabled());
    EXPECT_EQ(Run().isVisible(), !row.closes);
    if (!row.closes) {
      EXPECT_TRUE(dialogs_.sure.empty());
      continue;
    }
    ASSERT_EQ(dialogs_.sure.size(), 1u);
    const QString said = dialogs_.sure[0].text;
    if (files.isEmpty()) {
      EXPECT_EQ(said, QStringLiteral("Stopped: nothing was written."));
    } else {
      EXPECT_TRUE(said.startsWith(QStringLiteral("Stopped: %1 file").arg(files.size()))) << said.toStdString();
      EXPECT_TRUE(said.endsWith(out + QLatin1Char('/') + files.last())) << said.toStdString();
    }
    EXPECT_EQ(Run().Gauge1->value(), 0);
  }
  Run().show();
  Choose(Run().ComboBox1, 0);
  StartInto(folder_ + QStringLiteral("/again"));
  EXPECT_EQ(Run().LastResult.Outcome, output::GenerationOutcome::Finished);
  EXPECT_EQ(FilesIn(folder_ + QStringLiteral("/again")), QStringList{QStringLiteral("app_bars64x48_10fps.gif")});
}

// The last phase of a best-quality GIF (its palette, then mapping and writing every frame) stays
// open to Start, close and Esc: each stops the run there, and nothing is left under the GIF's name.
TEST_F(RunFormTest, StartCloseOrEscStopTheLastPhaseOfABestQualityGif) {
  enum class Press { Start, Close, Esc };
  ExtractSmall();
  Run().show();
  Choose(Run().ComboBox2, 0);
  ASSERT_EQ(Run().SelectedQuality(), output::GifQuality::BestQuality);
  const int included = output::CountIncluded(form_->Conversion.Frames());
  ASSERT_GT(included, 2);
  for (Press press : {Press::Start, Press::Close, Press::Esc}) {
    SCOPED_TRACE(static_cast<int>(press));
    dialogs_.sure.clear();
    bool pressed = false;
    // The gauge runs to the palette's last frame in that phase (to the frame count while
    // decoding); the press comes through the event loop the phase keeps running.
    const QMetaObject::Connection watch = QObject::connect(Run().Gauge1, &QProgressBar::valueChanged, &Run(), [&](int) {
      if (pressed || Run().Gauge1->maximum() != included - 1) return;
      pressed = true;
      QTimer::singleShot(0, &Run(), [&] {
        switch (press) {
          case Press::Start: Click(Run().PipButton1); break;
          case Press::Close: Click(Run().PipButton2); break;
          case Press::Esc: QTest::keyClick(&Run(), Qt::Key_Escape); break;
        }
      });
    });
    const QString out = StartInto(folder_ + QStringLiteral("/last%1").arg(static_cast<int>(press)));
    QObject::disconnect(watch);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(Run().LastResult.Outcome, output::GenerationOutcome::Cancelled);
    EXPECT_TRUE(FilesIn(out).isEmpty());
    EXPECT_TRUE(QDir(out).entryList(QDir::Hidden | QDir::Files).isEmpty());
    if (press == Press::Close) {
      // Closing stops the run, says so and closes the window.
      ASSERT_EQ(dialogs_.sure.size(), 1u);
      EXPECT_EQ(dialogs_.sure[0].text, QStringLiteral("Stopped: nothing was written."));
      EXPECT_FALSE(Run().isVisible());
      Run().show();
    } else {
      EXPECT_TRUE(dialogs_.sure.empty());
      EXPECT_TRUE(Run().isVisible());
    }
    EXPECT_TRUE(Run().isEnabled());
  }
}

TEST_F(RunFormTest, StripButtonsChangeCountersLabelAndScroll) {
  ExtractSmall();  // 10 entries, 0 .. 5 included
  Run().show();
  EXPECT_EQ(Run().Label17->text(), QStringLiteral("Total 6 frames."));
  EXPECT_EQ(Run().ScrollBox1->ContentWidth(), 600);
  Click(Run().PipButton11);  // add ten at the end: only four are left
  EXPECT_EQ(Run().Strip.IncludedCount, 10);
  EXPECT_EQ(Run().Label17->text(), QStringLiteral("Total 10 frames."));
  EXPECT_EQ(Run().ScrollBox1->ContentWidth(), 1000);
  EXPECT_EQ(Run().ScrollBox1->ScrollPosition(), Run().ScrollBox1->horizontalScrollBar()->maximum());
  EXPECT_GT(Run().ScrollBox1->ScrollPosition(), 0);
  EXPECT_TRUE(dialogs_.notices.empty());
  Click(Run().PipButton3);  // add one at the start: none excluded there
  ASSERT_EQ(dialogs_.notices.size(), 1u);
  EXPECT_EQ(dialogs_.notices[0], QStringLiteral("You can not keep adding frames. If you want to add more frames, \r"
                                                "please back to main interface to set time length."));
  EXPECT_TRUE(Run().Timer2->isActive());  // the preview keeps running
  Click(Run().PipButton10);  // remove ten at the start: scrolls to the left
  EXPECT_EQ(Run().Strip.IncludedCount, 2);
  EXPECT_EQ(Run().ScrollBox1->ScrollPosition(), 0);
  Click(Run().PipButton6);
  ASSERT_EQ(dialogs_.notices.size(), 2u);
  EXPECT_EQ(dialogs_.notices[1], QStringLiteral("You can not delete the last two frames."));
  EXPECT_EQ(Run().Label17->text(), QStringLiteral("Total 2 frames."));
}

// A strip of 200 000 frames is wider than any widget may be; only the thumbnails in view are painted.
TEST_F(RunFormTest, AVeryLongStripPaintsOnlyWhatIsInView) {
  form_->Conversion.Frames().assign(200'000, output::FrameEntry{});
  for (auto& entry : form_->Conversion.Frames()) entry.Included = true;
  output::StripCounters counters{0, 199'999, 199'999, 200'000};
  Run().PrepareStrip(counters);
  Run().show();
  EXPECT_EQ(Run().ScrollBox1->ContentWidth(), 20'000'000);
  Run().ScrollBox1->ScrollToEnd();
  Run().ScrollBox1->viewport()->grab();  // paints now
  const auto& painted = Run().ScrollBox1->LastPainted();
  ASSERT_FALSE(painted.empty());
  EXPECT_LE(painted.size(), 6u);
  EXPECT_EQ(painted.back(), 199'999u);
  Run().ScrollBox1->ScrollToStart();
  Run().ScrollBox1->viewport()->grab();
  EXPECT_EQ(Run().ScrollBox1->LastPainted().front(), 0u);
}

TEST_F(RunFormTest, PreviewStopsAfterTwoPassesAndOffersPlay) {
  ExtractSmall();  // entries 0 .. 5 included of 10: a pass is 7 ticks (5 drawn, one past the run, the wrap)
  Run().show();
  EXPECT_FALSE(Run().PipButton7->isEnabled());
  EXPECT_TRUE(Run().PipButton8->isEnabled());
  Choose(Run().CycleTimes, 2);  // "2 Times"
  EXPECT_EQ(Run().LoopCount, 1);
  std::vector<int> drawn;
  int ticks = 0;
  while (Run().Timer2->isActive() && ticks < 100) {
    Run().PreviewShown.reset();
    Run().Timer2Timer();
    drawn.push_back(Run().PreviewShown ? static_cast<int>(*Run().PreviewShown) : -1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 14);
  EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3, 4, 5, -1, -1, 1, 2, 3, 4, 5, -1, -1}));
  EXPECT_TRUE(Run().PipButton7->isEnabled());
  EXPECT_FALSE(Run().PipButton8->isEnabled());
  Click(Run().PipButton7);
  EXPECT_TRUE(Run().Timer2->isActive());
  Click(Run().PipButton8);
  EXPECT_FALSE(Run().Timer2->isActive());
}

TEST_F(RunFormTest, FolderChooserStartsAtTheTypedFolderElseTheVideosElseHome) {
  OpenClip(testqt::SmallClip());
  Run().show();
  Run().RadioButton2->setChecked(true);
  struct Row {
    QString typed;
    QString start;
  };
  const QString video = QFileInfo(form_->path->text()).absolutePath();
  const Row rows[] = {{folder_, folder_}, {folder_ + QStringLiteral("/missing"), video}, {QString(), video}};
  for (const Row& row : rows) {
    Run().Edit1->setText(row.typed);
    dialogs_.folderAnswers.push_back(QStringLiteral("/chosen/folder"));
    Click(Run().openfolderbutton);
    EXPECT_EQ(dialogs_.folderCalls.back().folder, row.start) << row.typed.toStdString();
    EXPECT_EQ(Run().Edit1->text(), QStringLiteral("/chosen/folder"));
  }
  Run().Edit1->setText(QStringLiteral("/kept"));
  Click(Run().openfolderbutton);  // cancelled
  EXPECT_EQ(Run().Edit1->text(), QStringLiteral("/kept"));
}

TEST_F(RunFormTest, IconSwatchTakesTheColourDialogsColour) {
  struct Picker : testqt::RecordingDialogs {
    std::deque<QColor> answers;
    std::vector<QColor> opened;
    QColor PickColor(QWidget*, const QColor& current) override {
      opened.push_back(current);
      QColor next = answers.empty() ? QColor() : answers.front();
      if (!answers.empty()) answers.pop_front();
      return next;
    }
  } picker;
  Run().show();
  Choose(Run().ComboBox1, 8);
  QTest::mouseClick(Run().ico_c, Qt::LeftButton);
  EXPECT_TRUE(picker.opened.empty());  // "TranspColor " unchecked: nothing happens
  EXPECT_EQ(Run().StillOptions().IcoTransparentColor, (platform::Rgb{255, 255, 255}));
  Run().ico_tc->setChecked(true);
  QTest::mouseClick(Run().ico_c, Qt::LeftButton);  // cancelled the first time: black
  EXPECT_EQ(Run().StillOptions().IcoTransparentColor, (platform::Rgb{0, 0, 0}));
  picker.answers.push_back(QColor(10, 200, 30));
  QTest::mouseClick(Run().ico_c, Qt::LeftButton);
  EXPECT_EQ(Run().StillOptions().IcoTransparentColor, (platform::Rgb{10, 200, 30}));
  QTest::mouseClick(Run().ico_c, Qt::LeftButton);  // cancelled: keeps the dialog's last colour
  EXPECT_EQ(Run().StillOptions().IcoTransparentColor, (platform::Rgb{10, 200, 30}));
  EXPECT_EQ(picker.opened.back(), QColor(10, 200, 30));
  EXPECT_TRUE(Run().StillOptions().IcoTransparent);
}

TEST_F(RunFormTest, JpegQualityLabelFollowsTheTrackBar) {
  Run().show();
  for (int value : {1, 55, 100}) {
    Run().jpeg_quality->setValue(value);
    EXPECT_EQ(Run().Label8->text(), QStringLiteral("Quality : %1").arg(value));
    EXPECT_EQ(Run().StillOptions().JpegQuality, value);
  }
}

}  // namespace

namespace {

// File names and the hint's quotation marks show as written: no label of the conversion
// windows reads its text as rich text.
TEST_F(RunFormTest, EveryLabelShowsPlainText) {
  for (QWidget* window : {static_cast<QWidget*>(form_->RUN_FORM), static_cast<QWidget*>(form_->Form_wait)}) {
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    for (QLabel* label : labels)
      if (!label->text().isEmpty()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
      }
  }
}

TEST_F(RunFormTest, CtrlEnterStartsTheRunAsStartDoes) {
  ExtractSmall();
  Run().show();
  Run().activateWindow();
  QApplication::setActiveWindow(&Run());
  Choose(Run().ComboBox1, 7);  // PNG: one file a frame
  Run().RadioButton2->setChecked(true);
  const struct {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int files;
  } cases[] = {
      {"Return alone", Qt::Key_Return, Qt::NoModifier, 0},
      {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, 6},
      {"Ctrl+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, 6},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString out = folder_ + QStringLiteral("/keys%1").arg(n++);
    Run().Edit1->setText(out);
    Run().setFocus();
    QTest::keyClick(&Run(), c.key, c.modifiers);
    EXPECT_EQ(FilesIn(out).size(), c.files);
  }
}

}  // namespace
