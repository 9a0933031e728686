// Loading a video into the main window: the labels, the failure paths and the chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/startup.h"
#include "app/sure_form.h"
#include "clips.h"
#include "controls/pip_button.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "recording_shell.h"
#include "scripted_source.h"
#include "shown_clips.h"
#include "watchdog.h"

namespace {

using app::TForm1;
using platform::Microseconds;
using testqt::ScriptedSource;

const QString kSample = QStringLiteral(MOTTLECAST_SAMPLE_CLIP);
const QString kNotRecognised = QStringLiteral("       Can not be recognize the video format!");
const char* const kPlayerButtons[] = {"PLAY_BUTTON", "PAUSE_BUTTON", "STOP_BUTTON", "PREV_BUTTON", "NEXT_BUTTON", "CAP_BUTTON"};
const char* const kInfoLabels[] = {"duration_info", "frame_info", "size_info", "aspect_info", "fps_info", "work_info"};

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testqt::App();
    form_ = std::make_unique<TForm1>();
    form_->show();
  }
  template <typename T = QWidget>
  T* Find(const char* name) {
    T* found = form_->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QString Text(const char* name) {
    QWidget* widget = Find(name);
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    return QStringLiteral("<no text>");
  }
  bool Enabled(const char* name) { return Find(name)->isEnabled(); }
  // Puts a scripted clip in place of the decoder and loads it through "Load Video".
  ScriptedSource& Script(std::vector<Microseconds> times, int rate = 25) {
    auto source = std::make_unique<ScriptedSource>(log_, std::move(times), rate);
    ScriptedSource& kept = *source;
    form_->Player.SetPreviewSource(std::move(source));
    return kept;
  }
  void Choose(const QString& file) {
    dialogs_.openAnswers.push_back(file);
    form_->OPEN_BUTTONClick();
  }

  testqt::Watchdog watchdog_;
  testqt::RecordingShell shell_;
  testqt::RecordingDialogs dialogs_;
  testqt::SourceLog log_;
  std::unique_ptr<TForm1> form_;
};

struct TextRow {
  const char* control;
  const char* text;
};

TEST_F(LoadTest, TheSampleClipFillsTheInformationAndShowsItsFirstFrame) {
  Choose(kSample);
  EXPECT_TRUE(dialogs_.sure.empty());
  const TextRow rows[] = {
      {"path", nullptr},  // checked below
      {"duration_info", "00:00:06:000"},
      {"frame_info", "150"},
      {"size_info", "320 x 240"},
      {"aspect_info", "1.33 : 1"},
      {"fps_info", "25 FPS"},
      {"work_info", "00:00:06:000"},
      {"total_info", "Total about:6 frames."},  // 0 .. 5 s: no picture at 6 s
      {"SH_EDIT", "00"}, {"SM_EDIT", "00"}, {"SS_EDIT", "00"},
      {"EH_EDIT", "00"}, {"EM_EDIT", "00"}, {"ES_EDIT", "06"},
  };
  for (const TextRow& row : rows) {
    if (row.text) {
      EXPECT_EQ(Text(row.control), QString::fromUtf8(row.text)) << row.control;
    }
  }
  EXPECT_EQ(Text("path"), kSample);
  EXPECT_EQ(form_->State.ClipFrameCount, 150);
  EXPECT_EQ(form_->State.ClipFrameRate, 25);
  EXPECT_EQ(form_->State.FrameStep, 40'000);
  EXPECT_EQ(form_->State.RangeStart, 0);
  EXPECT_EQ(form_->State.RangeEnd, 6'000'000);
  EXPECT_FALSE(form_->State.SuppressTimeEdits);
  EXPECT_EQ(Find<QComboBox>("ComboBox2")->currentText(), QStringLiteral("Original Size"));
  EXPECT_EQ(Find<QSpinBox>("pic_width")->value(), 320);
  EXPECT_EQ(Find<QSpinBox>("pic_height")->value(), 240);

  const std::pair<const char*, bool> buttons[] = {{"OPEN_BUTTON", true},  {"PLAY_BUTTON", true},  {"PAUSE_BUTTON", false},
                                                  {"STOP_BUTTON", false}, {"PREV_BUTTON", true},  {"NEXT_BUTTON", true},
                                                  {"CAP_BUTTON", true}};
  for (const auto& [name, enabled] : buttons) EXPECT_EQ(Enabled(name), enabled) << name;
  EXPECT_EQ(Find("Panel1")->x(), 282);
  EXPECT_EQ(Find("Panel2")->x(), 489);
  EXPECT_EQ(Find("work_image")->geometry(), QRect(293, 419, 207, 4));
  EXPECT_TRUE(Find("work_image")->isVisible());

  // The first frame is drawn: the sample's colour bars are far from black in the middle.
  const QImage shown = form_->display->pixmap().toImage();
  ASSERT_EQ(shown.size(), QSize(478, 321));
  EXPECT_NE(shown.pixelColor(239, 160), QColor(Qt::black));
  // 320 x 240 fitted into 478 x 321 keeps its ratio: black bands left and right.
  EXPECT_EQ(shown.pixelColor(5, 160), QColor(Qt::black));
  // The busy cursor is gone: default on the window, the hand on the display.
  EXPECT_EQ(form_->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(form_->display->cursor().shape(), Qt::PointingHandCursor);
}

// A clip shown otherwise than stored fills the labels and the size fields with what is shown,
// and the size fields keep the shown proportion.
TEST_F(LoadTest, TheInformationTellsTheShownPicture) {
  struct Case {
    std::string clip;
    const char* size;
    const char* aspect;
    int width, height;  // the size fields after the load
    int typedWidth, keptHeight;
  } cases[] = {
      {testsupport::ClipWithMatrix(0, 1, -1, 0), "72 x 128", ".56 : 1", 72, 128, 36, 64},
      {testsupport::AnamorphicClip(720, 480, 32, 27), "853 x 480", "1.78 : 1", 853, 480, 427, 240},
      {testsupport::HdrClip("smpte2084"), "256 x 144, HDR (PQ)", "1.78 : 1", 256, 144, 128, 72},
      {testsupport::HdrClip("arib-std-b67"), "256 x 144, HDR (HLG)", "1.78 : 1", 256, 144, 128, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    Choose(QString::fromStdString(c.clip));
    ASSERT_TRUE(dialogs_.sure.empty());
    EXPECT_EQ(Text("size_info"), QString::fromUtf8(c.size));
    EXPECT_EQ(Text("aspect_info"), QString::fromUtf8(c.aspect));
    EXPECT_EQ(Find<QSpinBox>("pic_width")->value(), c.width);
    EXPECT_EQ(Find<QSpinBox>("pic_height")->value(), c.height);
    ASSERT_TRUE(Find<QCheckBox>("CheckBox5")->isChecked());
    Find<QSpinBox>("pic_width")->setValue(c.typedWidth);
    EXPECT_EQ(Find<QSpinBox>("pic_height")->value(), c.keptHeight);
  }
  // The turned clip stands upright in the preview: fitted by its height, with wide black bands
  // left and right.
  Choose(QString::fromStdString(testsupport::ClipWithMatrix(0, 1, -1, 0)));
  const QImage shown = form_->display->pixmap().toImage();
  ASSERT_EQ(shown.size(), QSize(478, 321));
  EXPECT_EQ(shown.pixelColor(100, 160), QColor(Qt::black));
  EXPECT_NE(shown.pixelColor(239, 160), QColor(Qt::black));
}

TEST_F(LoadTest, TheChooserOffersTheVideoFiltersWithAllMediaChosen) {
  dialogs_.openAnswers.push_back({});
  form_->OPEN_BUTTONClick();
  ASSERT_EQ(dialogs_.openCalls.size(), 1u);
  const QStringList entries = dialogs_.openCalls[0].filters.split(QStringLiteral(";;"));
  ASSERT_EQ(entries.size(), 8);
  EXPECT_EQ(dialogs_.openCalls[0].selectedFilter, QStringLiteral("All Media"));
  EXPECT_TRUE(entries[6].startsWith(QStringLiteral("All Media (")));
  // Which entries list a file: Qt's patterns are separated by spaces inside the parentheses.
  const struct {
    const char* file;
    int entries[3];  // entry numbers from 1 that show it, 0 ends the list
  } cases[] = {
      {"clip.avi", {1, 7, 8}}, {"clip.mpeg", {2, 7, 8}}, {"clip.mp2", {2, 7, 8}},  {"clip.asf", {3, 7, 8}},
      {"clip.vob", {4, 7, 8}}, {"clip.dvr-ms", {5, 7, 8}}, {"clip.rmvb", {6, 7, 8}}, {"clip.mkv", {7, 8, 0}},
      {"clip.mp4", {7, 8, 0}}, {"README", {8, 0, 0}},      {"notes.txt", {8, 0, 0}},
  };
  for (const auto& c : cases) {
    for (int entry = 1; entry <= 8; ++entry) {
      const QString filter = entries[entry - 1];
      const int open = filter.lastIndexOf(QLatin1Char('('));
      ASSERT_GT(open, 0) << filter.toStdString();
      const QStringList patterns = filter.mid(open + 1).chopped(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      const bool expected = std::find(std::begin(c.entries), std::end(c.entries), entry) != std::end(c.entries);
      EXPECT_EQ(QDir::match(patterns, QString::fromUtf8(c.file)), expected) << c.file << " in " << filter.toStdString();
    }
  }
  // The names read as the program has always written them.
  EXPECT_TRUE(entries[1].startsWith(QStringLiteral("MPEG *.mpg;*.mpeg;*.m1v;*.mp2 (")));
  EXPECT_TRUE(entries[7].startsWith(QStringLiteral("Other Media *.* (")));
}

TEST_F(LoadTest, TheDisplayShowsTheHandOnceLoadVideoHasBeenUsed) {
  EXPECT_EQ(form_->display->cursor().shape(), Qt::ArrowCursor);
  Qt::CursorShape duringChooser = Qt::BlankCursor;
  dialogs_.onOpen = [&] { duringChooser = form_->cursor().shape(); };
  dialogs_.openAnswers.push_back({});
  form_->OPEN_BUTTONClick();
  EXPECT_EQ(duringChooser, Qt::WaitCursor);
  EXPECT_EQ(form_->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(form_->display->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(Enabled("OPEN_BUTTON"));
}

TEST_F(LoadTest, CancellingTheChooserKeepsTheLoadedClip) {
  Choose(kSample);
  ASSERT_EQ(form_->State.ClipFrameCount, 150);
  dialogs_.openAnswers.push_back({});
  form_->OPEN_BUTTONClick();
  EXPECT_EQ(form_->State.ClipFrameCount, 150);
  EXPECT_EQ(Text("path"), kSample);
  EXPECT_EQ(Text("frame_info"), QStringLiteral("150"));
  EXPECT_TRUE(Enabled("OPEN_BUTTON"));
  EXPECT_TRUE(Enabled("PLAY_BUTTON"));
  EXPECT_TRUE(dialogs_.sure.empty());
}

struct FailureCase {
  const char* what;
  std::function<void(ScriptedSource&)> spoil;
};

TEST_F(LoadTest, AClipThatCannotBeWorkedWithFailsWithoutAHalfReplacedClip) {
  const FailureCase cases[] = {
      {"cannot be opened", [](ScriptedSource& s) { s.openResult = false; }},
      {"decoder unusable", [](ScriptedSource& s) { s.openThrows = true; }},
      {"rate denominator 0", [](ScriptedSource& s) { s.stream.FrameRateDen = 0; }},
      {"picture height 0", [](ScriptedSource& s) { s.stream.Height = s.stream.ShownHeight = 0; }},
      {"duration unknown", [](ScriptedSource& s) { s.file.Duration = -1; }},
      {"shorter than half a frame", [](ScriptedSource& s) { s.file.Duration = 19'000; }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.sure.clear();
    Script(ScriptedSource::Times(50, 25));
    Choose(QStringLiteral("/clips/good.mp4"));
    ASSERT_EQ(form_->State.ClipFrameCount, 50);
    ASSERT_TRUE(dialogs_.sure.empty());

    ScriptedSource& bad = Script(ScriptedSource::Times(50, 25));
    c.spoil(bad);
    Choose(QStringLiteral("/clips/bad.mp4"));
    ASSERT_EQ(dialogs_.sure.size(), 1u);
    EXPECT_EQ(dialogs_.sure[0].mode, app::MessageMode::OkOnly);
    EXPECT_EQ(dialogs_.sure[0].text, kNotRecognised);
    EXPECT_EQ(dialogs_.sure[0].caller, form_.get());
    EXPECT_EQ(Text("path"), QString());
    EXPECT_EQ(form_->State.ClipFrameCount, 0);
    for (const char* label : kInfoLabels) EXPECT_EQ(Text(label), QString()) << label;
    // No frame count for a stretch that is gone: the line reads as before any load.
    EXPECT_EQ(Text("total_info"), QStringLiteral(" "));
    EXPECT_EQ(form_->State.RangeFrameCount, 0);
    for (const char* button : kPlayerButtons) EXPECT_FALSE(Enabled(button)) << button;
    EXPECT_TRUE(Enabled("OPEN_BUTTON"));
    EXPECT_FALSE(Find("work_image")->isVisible());
    EXPECT_TRUE(form_->display->pixmap().isNull());
    EXPECT_EQ(form_->cursor().shape(), Qt::ArrowCursor);
    // The player actions find nothing to play and do not fail.
    form_->PLAY_BUTTONClick();
    form_->PaintBox1MouseDown(100);
    EXPECT_TRUE(form_->State.PlaybackStopped);
  }
}

TEST_F(LoadTest, MissingLibrariesAreReportedWithTheStandardBox) {
  ScriptedSource& source = Script(ScriptedSource::Times(50, 25));
  source.librariesLoaded = false;
  source.loadLibrariesResult = false;
  Choose(QStringLiteral("/clips/a.mp4"));
  ASSERT_EQ(dialogs_.notices.size(), 1u);
  EXPECT_EQ(dialogs_.notices[0], QStringLiteral("Launch error, please reinstall."));
  ASSERT_EQ(log_.libraryFolders.size(), 1u);
  EXPECT_EQ(QString::fromStdString(log_.libraryFolders[0]), form_->State.AppDir + QStringLiteral("LibAV"));
  EXPECT_TRUE(log_.opened.empty());
  EXPECT_TRUE(dialogs_.sure.empty());
  EXPECT_EQ(Text("path"), QStringLiteral("/clips/a.mp4"));
  EXPECT_TRUE(Enabled("OPEN_BUTTON"));
  EXPECT_EQ(form_->State.ClipFrameCount, 0);
}

TEST_F(LoadTest, AFileThatIsNoMediaIsNotRecognised) {
  const QString file = QString::fromStdString(testsupport::MakeTempDir("notmedia")) + QStringLiteral("/notes.mp4");
  QFile text(file);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("This is not a video at all.\n");
  text.close();
  Choose(file);
  ASSERT_EQ(dialogs_.sure.size(), 1u);
  EXPECT_EQ(dialogs_.sure[0].mode, app::MessageMode::OkOnly);
  EXPECT_EQ(dialogs_.sure[0].text, kNotRecognised);
  EXPECT_EQ(Text("path"), QString());
  EXPECT_TRUE(Enabled("OPEN_BUTTON"));
  EXPECT_EQ(form_->State.ClipFrameCount, 0);
}

// A file the window cannot work with is named as the command line names it: a song (even one
// with a cover picture) has no video stream, a name leads nowhere or into a loop of links,
// pictures pass the size limit, text is not a video. Nothing of the file is loaded.
TEST_F(LoadTest, AFileThatCannotBeLoadedIsNamedAsTheCommandLineNamesIt) {
  const std::string dir = testsupport::MakeTempDir("unloadable");
  const std::string audio =
      testsupport::MakeClip("tone2s.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac"});
  const std::string huge = dir + "/huge.y4m";
  {
    const std::string header = "YUV4MPEG2 W20000 H16 F25:1 Ip A1:1 C420jpeg\nFRAME\n";
    QFile file(QString::fromStdString(huge));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header.data(), static_cast<qint64>(header.size()));
  }
  const std::string song = testsupport::MakeClip(
      "load_cover.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi", "-i",
                         "testsrc2=size=64x48:rate=1:duration=1", "-map", "0", "-map", "1", "-c:a", "libmp3lame",
                         "-c:v", "mjpeg", "-disposition:v", "attached_pic"});
  const std::string notes = dir + "/notes.txt";
  {
    QFile file(QString::fromStdString(notes));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 50; ++i) file.write("The quick brown fox jumps over the lazy dog\n");
  }
  const std::string loop = dir + "/loop.mp4";
  std::filesystem::create_symlink(loop, loop);
  const struct {
    std::string file;
    std::string text;
  } cases[] = {
      {audio, audio + ": no video stream"},
      {song, song + ": no video stream"},
      {dir + "/missing.mp4", dir + "/missing.mp4: no such file"},
      {loop, loop + ": too many levels of symbolic links"},
      {huge, "picture size 20000 x 16 is too large"},
      {notes, notes + ": not a video"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dialogs_.sure.clear();
    form_->OpenVideoFile(QString::fromStdString(c.file));
    ASSERT_EQ(dialogs_.sure.size(), 1u);
    EXPECT_EQ(dialogs_.sure[0].mode, app::MessageMode::OkOnly);
    EXPECT_NE(dialogs_.sure[0].text.indexOf(QString::fromStdString(c.text)), -1) << dialogs_.sure[0].text.toStdString();
    EXPECT_EQ(Text("size_info"), QString());
    EXPECT_EQ(Text("path"), QString());
    EXPECT_EQ(form_->State.ClipFrameCount, 0);
    EXPECT_FALSE(form_->Conversion.Attached());
    EXPECT_TRUE(Enabled("OPEN_BUTTON"));
  }
}

// A name that is not UTF-8 is opened by its bytes, and the GIF beside the video takes them too.
TEST_F(LoadTest, AFileWhoseNameIsNotUtf8Loads) {
  const std::string dir = testsupport::MakeTempDir("bytes");
  const std::string name = dir + "/\xff\xfe clip.mp4";
  std::filesystem::copy_file(kSample.toStdString(), name);
  form_->OpenVideoPath(QByteArray::fromStdString(name));
  EXPECT_TRUE(dialogs_.sure.empty());
  EXPECT_EQ(Text("frame_info"), QStringLiteral("150"));
  ASSERT_TRUE(form_->Conversion.Attached());
  EXPECT_EQ(form_->Conversion.Plan().Generation().VideoPath, name);
}

// A 29.97 clip shows its rate with two decimals and counts the frames it has: 300 in 10.01 s,
// where the whole-number rate said "29 FPS" and 290.
TEST_F(LoadTest, ANtscRateShowsItsDecimalsAndCountsItsFrames) {
  // Scripted: 300 frames at 30000/1001, 10.01 s.
  ScriptedSource& source = Script(ScriptedSource::Times(300, 30));
  source.stream.FrameRateNum = 30000;
  source.stream.FrameRateDen = 1001;
  source.file.Duration = 10'010'000;
  Choose(QStringLiteral("/clips/ntsc.mpg"));
  EXPECT_EQ(Text("fps_info"), QStringLiteral("29.97 FPS"));
  EXPECT_EQ(Text("frame_info"), QStringLiteral("300"));
  EXPECT_EQ(form_->State.FrameStep, 10'010'000 / 300);

  // And a real clip made at that rate: 2 s hold 60 frames.
  const std::string clip = testsupport::MakeClip(
      "ntsc2s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=30000/1001:duration=2", "-pix_fmt", "yuv420p"});
  form_ = std::make_unique<TForm1>();
  form_->show();
  Choose(QString::fromStdString(clip));
  EXPECT_EQ(Text("fps_info"), QStringLiteral("29.97 FPS"));
  EXPECT_DOUBLE_EQ(form_->State.ClipFrameRate, 30000.0 / 1001);
  EXPECT_EQ(form_->State.ClipFrameCount, 60);
}

struct TimeCase {
  Microseconds duration;
  const char* longForm;
  const char* endFields[3];
};

TEST_F(LoadTest, TimesAreRoundedToMillisecondsWithHalvesToEven) {
  const TimeCase cases[] = {
      {83'456'789, "00:01:23:457", {"00", "01", "23"}},
      {2'500, "00:00:00:002", {"00", "00", "00"}},
      {3'500, "00:00:00:004", {"00", "00", "00"}},
      {59'999'500, "00:01:00:000", {"00", "01", "00"}},
      {25LL * 3600 * 1'000'000 + 1'000'000, "25:00:01:000", {"25", "00", "01"}},  // hours past a day
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.longForm);
    // A million frames per second, so even the shortest of these has frames to count.
    ScriptedSource& source = Script(ScriptedSource::Times(3, 1'000'000), 1'000'000);
    source.file.Duration = c.duration;
    Choose(QStringLiteral("/clips/t.mp4"));
    ASSERT_TRUE(dialogs_.sure.empty());
    EXPECT_EQ(Text("duration_info"), QString::fromUtf8(c.longForm));
    EXPECT_EQ(Text("work_info"), QString::fromUtf8(c.longForm));
    EXPECT_EQ(Text("EH_EDIT"), QString::fromUtf8(c.endFields[0]));
    EXPECT_EQ(Text("EM_EDIT"), QString::fromUtf8(c.endFields[1]));
    EXPECT_EQ(Text("ES_EDIT"), QString::fromUtf8(c.endFields[2]));
  }
}

struct TotalCase {
  Microseconds start, end;
  double ips;
  const char* text;
  std::int32_t frames;
};

// RangeFrameCount turns each end into seconds before subtracting; the label counts the
// pictures the output includes from a clip of 10 s at 25 frames per second, whose last
// picture shows at 9.96 s (the output window's count; see the conversion tests).
TEST_F(LoadTest, TotalAboutTurnsEachEndIntoSecondsBeforeSubtracting) {
  Script(ScriptedSource::Times(250, 25));
  Choose(QStringLiteral("/clips/ten.mp4"));
  ASSERT_EQ(form_->State.ClipFrameCount, 250);
  const TotalCase cases[] = {
      // No picture at 10 s: 0 .. 9 s.
      {0, 10'000'000, 1, "Total about:10 frames.", 10},
      // (1.2 - 0.1) x 5 is 5.4999999... in floating point; subtracting first would give 5.5 -> 6.
      // Pictures for 0.1, 0.3, ... 1.1 s.
      {100'000, 1'200'000, 5, "Total about:6 frames.", 5},
      // (0.8 - 0.2) x 7.5 is 4.5000000001; subtracting first would give 4.5 -> 4.
      {200'000, 800'000, 7.5, "Total about:5 frames.", 5},
      {0, 2'500'000, 1, "Total about:3 frames.", 2},   // 2.5 rounds to even 2
      {0, 3'500'000, 1, "Total about:4 frames.", 4},   // 3.5 rounds to even 4
      {0, 0, 1, "Total about:1 frames.", 0},           // the picture at 0
      // Years of video at the highest rate do not fit 32 bits: held at the limit; the clip
      // itself has its 250 pictures.
      {0, 1'000'000'000'000'000, 10000, "Total about:250 frames.", std::numeric_limits<std::int32_t>::max()},
  };
  for (const TotalCase& c : cases) {
    SCOPED_TRACE(c.text);
    form_->State.RangeStart = c.start;
    form_->State.RangeEnd = c.end;
    Find<QDoubleSpinBox>("IPS")->setValue(c.ips);
    form_->TotalAbout();
    EXPECT_EQ(Text("total_info"), QString::fromUtf8(c.text));
    EXPECT_EQ(form_->State.RangeFrameCount, c.frames);
  }
}

TEST_F(LoadTest, LoadingASecondClipResetsTheStretchAndTheHandles) {
  Script(ScriptedSource::Times(250, 25));
  Choose(QStringLiteral("/clips/ten.mp4"));
  form_->State.RangeStart = 2'000'000;
  Find("Panel1")->move(300, Find("Panel1")->y());
  Find("Panel2")->move(400, Find("Panel2")->y());
  Script(ScriptedSource::Times(100, 25));
  Choose(QStringLiteral("/clips/four.mp4"));
  EXPECT_EQ(form_->State.RangeStart, 0);
  EXPECT_EQ(form_->State.RangeEnd, 4'000'000);
  EXPECT_EQ(Text("SS_EDIT"), QStringLiteral("00"));
  EXPECT_EQ(Text("ES_EDIT"), QStringLiteral("04"));
  EXPECT_EQ(Find("Panel1")->x(), 282);
  EXPECT_EQ(Find("Panel2")->x(), 489);
}

TEST_F(LoadTest, LoadingDuringPlaybackPausesFirst) {
  ScriptedSource& first = Script(ScriptedSource::Times(200, 25));
  Choose(QStringLiteral("/clips/first.mp4"));
  int decodesAtLoad = -1;
  first.onDecode = [&](int index) {
    if (index != 5) return;
    // While the Play loop waits between frames, the user loads another clip.
    QTimer::singleShot(0, form_.get(), [&] {
      Script(ScriptedSource::Times(100, 25));
      Choose(QStringLiteral("/clips/second.mp4"));
      decodesAtLoad = log_.decodes;
    });
  };
  form_->PLAY_BUTTONClick();
  ASSERT_GE(decodesAtLoad, 0);
  // The loop ended at its next check instead of playing on into the new clip.
  EXPECT_EQ(log_.decodes, decodesAtLoad);
  EXPECT_TRUE(form_->State.PlaybackStopped);
  EXPECT_FALSE(form_->Timer1->isActive());
  EXPECT_EQ(form_->Player.PlayLoopDepth(), 0);
  EXPECT_EQ(Text("frame_info"), QStringLiteral("100"));
  EXPECT_TRUE(Enabled("PLAY_BUTTON"));
  EXPECT_FALSE(Enabled("PAUSE_BUTTON"));
}

TEST_F(LoadTest, ClosingWhileTheChooserOrTheBoxIsUpEndsTheLoad) {
  // Closed while the chooser is up.
  Script(ScriptedSource::Times(50, 25));
  dialogs_.onOpen = [&] { form_->close(); };
  Choose(QStringLiteral("/clips/a.mp4"));
  EXPECT_EQ(form_->Player.Source(), nullptr);
  EXPECT_TRUE(log_.opened.empty());

  // Closed while the not-recognised box is up.
  form_ = std::make_unique<TForm1>();
  form_->show();
  dialogs_.onOpen = nullptr;
  ScriptedSource& bad = Script(ScriptedSource::Times(50, 25));
  bad.openResult = false;
  dialogs_.onSure = [&] { form_->close(); };
  const int callsBefore = log_.calls;
  Choose(QStringLiteral("/clips/bad.mp4"));
  EXPECT_EQ(dialogs_.sure.size(), 1u);
  EXPECT_EQ(form_->Player.Source(), nullptr);
  // Only the library check and the open reached the source.
  EXPECT_EQ(log_.calls - callsBefore, 2);
}

TEST_F(LoadTest, TypingIntoThePathFieldExplainsHowToLoad) {
  QLineEdit* path = Find<QLineEdit>("path");
  EXPECT_EQ(path->text(), QStringLiteral("Please click \"Load Video\" to start."));
  form_->activateWindow();
  path->setFocus();
  QApplication::setActiveWindow(form_.get());
  ASSERT_EQ(QApplication::focusWidget(), path);
  const struct {
    Qt::Key key;
    const char* text;
    bool notice;
  } cases[] = {
      {Qt::Key_A, "a", true}, {Qt::Key_5, "5", true}, {Qt::Key_Escape, "\x1b", false},
      {Qt::Key_Shift, "", false}, {Qt::Key_Left, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dialogs_.notices.clear();
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromUtf8(c.text));
    QApplication::sendEvent(path, &press);
    if (c.notice) {
      ASSERT_EQ(dialogs_.notices.size(), 1u);
      EXPECT_EQ(dialogs_.notices[0], QStringLiteral("Please click 'Open' button to load your video."));
    } else {
      EXPECT_TRUE(dialogs_.notices.empty());
    }
  }
  // The same key in another field is no business of the path field.
  dialogs_.notices.clear();
  QLineEdit* field = Find<QLineEdit>("SH_EDIT");
  field->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(field, &press);
  EXPECT_TRUE(dialogs_.notices.empty());
}

TEST_F(LoadTest, AFileGivenOnTheCommandLineLoadsWithoutTheChooser) {
  form_->OpenVideoFile(kSample);
  EXPECT_TRUE(dialogs_.openCalls.empty());
  EXPECT_EQ(Text("frame_info"), QStringLiteral("150"));
  EXPECT_EQ(Text("path"), kSample);
  EXPECT_TRUE(Enabled("OPEN_BUTTON"));
}

}  // namespace

namespace {

TEST(CommandLine, TheFirstArgumentNamesTheVideoToLoad) {
  const QByteArray here = QFile::encodeName(QDir::currentPath());
  const struct {
    std::vector<const char*> arguments;
    QByteArray file;
  } cases[] = {
      {{"Mottlecast"}, QByteArray()},
      {{"Mottlecast", ""}, QByteArray()},
      {{"Mottlecast", "/videos/a b.mp4"}, "/videos/a b.mp4"},
      {{"Mottlecast", "clip.mkv"}, here + "/clip.mkv"},
      {{"Mottlecast", "/v/x.avi", "/v/y.avi"}, "/v/x.avi"},
      // A name that is not UTF-8 keeps its bytes.
      {{"Mottlecast", "/v/\xff\xfe.mp4"}, "/v/\xff\xfe.mp4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::VideoFileArgument(static_cast<int>(c.arguments.size()), c.arguments.data()), c.file)
        << c.arguments.size();
  }
}

// The window's keyboard commands: Ctrl+O loads, Ctrl+Enter converts (only while Convert is
// on), and Space on a focused image button clicks that button instead of playing.
TEST_F(LoadTest, KeyboardCommandsClickTheirButtons) {
  form_->activateWindow();
  QApplication::setActiveWindow(form_.get());
  QSignalSpy runClicks(form_->RUN_BUTTON, &controls::TPipButton::OnClick);
  // Only the key's way to the button is looked at here; the conversion has its own tests.
  QObject::disconnect(form_->RUN_BUTTON, &controls::TPipButton::OnClick, form_.get(), nullptr);
  const struct {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool convertOn;
    std::size_t chooserCalls;
    int runClicks;
  } cases[] = {
      {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, false, 1, 0},
      {"O alone", Qt::Key_O, Qt::NoModifier, false, 0, 0},
      {"Ctrl+Return with Convert off", Qt::Key_Return, Qt::ControlModifier, false, 0, 0},
      {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, true, 0, 1},
      {"Ctrl+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true, 0, 1},
      {"Return alone", Qt::Key_Return, Qt::NoModifier, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.openCalls.clear();
    runClicks.clear();
    form_->RUN_BUTTON->setEnabled(c.convertOn);
    form_->setFocus();
    dialogs_.openAnswers.push_back({});
    QTest::keyClick(form_.get(), c.key, c.modifiers);
    dialogs_.openAnswers.clear();
    EXPECT_EQ(dialogs_.openCalls.size(), c.chooserCalls);
    EXPECT_EQ(runClicks.count(), c.runClicks);
  }

  Script(ScriptedSource::Times(50, 25));
  Choose(QStringLiteral("/clips/good.mp4"));
  ASSERT_TRUE(form_->State.PlaybackStopped);
  dialogs_.openCalls.clear();
  form_->OPEN_BUTTON->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), form_->OPEN_BUTTON);
  dialogs_.openAnswers.push_back({});
  QTest::keyClick(form_->OPEN_BUTTON, Qt::Key_Space);
  EXPECT_EQ(dialogs_.openCalls.size(), 1u);
  EXPECT_TRUE(form_->State.PlaybackStopped) << "Space went to the button, not to the player";
}

}  // namespace
