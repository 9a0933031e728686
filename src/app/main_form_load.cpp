// Loading a video: the file chooser, the clip's facts and the information labels.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "app/dialogs.h"
#include "app/main_form.h"
#include "app/sure_form.h"
#include "controls/pip_button.h"
#include "output/clip_facts.h"

namespace app {
namespace {

using platform::Microseconds;

const char* const kNotRecognised = "       Can not be recognize the video format!";
const char* const kLaunchError = "Launch error, please reinstall.";
const char* const kPathNotice = "Please click 'Open' button to load your video.";

// The chooser's entries in Qt's form: the name as the user reads it, then the patterns
// separated by spaces (Qt would read "*.mpg;*.mpeg" as one pattern that matches nothing).
// Names are shown as written; "*" stands for every file, since names without a dot exist.
const char* const kAllMedia = "All Media";
QString VideoFilters() {
  const char* const entries[] = {
      "AVI *.avi (*.avi)",
      "MPEG *.mpg;*.mpeg;*.m1v;*.mp2 (*.mpg *.mpeg *.m1v *.mp2)",
      "Windows Media *.wmv;*.wm;*.asf (*.wmv *.wm *.asf)",
      "DVD *.vob (*.vob)",
      "MicroSoft TV *.dvr-ms (*.dvr-ms)",
      "RealMedia *.rm;*.rmvb (*.rm *.rmvb)",
      "All Media (*.avi *.mpg *.mpeg *.m1v *.mp2 *.wmv *.wm *.asf *.vob *.dvr-ms *.rm *.rmvb *.mp4 *.3gp *.mov *.mkv)",
      "Other Media *.* (*)",
  };
  QStringList list;
  for (const char* entry : entries) list << QString::fromUtf8(entry);
  return list.join(QStringLiteral(";;"));
}

// The hourglass on the window and the display for as long as a load runs; afterwards the
// default cursor on the window and the hand pointer on the display, on every way out.
class BusyCursor {
 public:
  BusyCursor(QWidget* window, QWidget* display) : window_(window), display_(display) {
    window_->setCursor(Qt::WaitCursor);
    display_->setCursor(Qt::WaitCursor);
  }
  ~BusyCursor() {
    if (window_) window_->unsetCursor();
    if (display_) display_->setCursor(Qt::PointingHandCursor);
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> display_;
};

QString LongTime(Microseconds time) { return QString::fromStdString(output::FormatLongTime(time)); }

}  // namespace

void TForm1::OPEN_BUTTONClick() { RunLoad(nullptr); }

void TForm1::OpenVideoFile(const QString& fileName) { RunLoad(&fileName); }

void TForm1::RunLoad(const QString* givenFile) {
  if (loading_ || Closed() || InsideDecoderCall()) return;
  loading_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{loading_};
  // A load replaces the clip under a running playback: pause it first, so the Play loop
  // below us ends at its next check instead of playing on into the new clip.
  if (!PlaybackStopped) PAUSE_BUTTONClick();

  BusyCursor busy(this, display);
  OPEN_BUTTON->setEnabled(false);
  QCoreApplication::processEvents();
  if (Closed()) return;

  const QString fileName =
      givenFile ? *givenFile
                : Dialogs().OpenFileName(this, QStringLiteral("Open"), QString(), VideoFilters(), QString::fromUtf8(kAllMedia));
  if (Closed()) return;
  if (!fileName.isEmpty()) LoadChosenFile(fileName);
  if (Closed()) return;

  // Whatever happened, the button comes back: after a cancel, a failure or a load.
  QCoreApplication::processEvents();
  if (Closed()) return;
  OPEN_BUTTON->setEnabled(true);
}

bool TForm1::LoadChosenFile(const QString& fileName) {
  path->setStyleSheet(QStringLiteral("QLineEdit { color: black; }"));
  path->setText(fileName);
  QCoreApplication::processEvents();
  PreviewSource* source = Source();
  if (!source) return false;

  if (!source->LibrariesLoaded() && !source->LoadLibraries((AppDir + QStringLiteral("LibAV")).toStdString())) {
    Dialogs().ShowNotice(this, QString::fromUtf8(kLaunchError));
    return false;
  }

  auto fail = [this] {
    AskSure(this, kSureOk, QString::fromUtf8(kNotRecognised));
    if (Closed()) return false;
    path->clear();
    ForgetClip();
    return false;
  };

  QCoreApplication::processEvents();
  source = Source();
  if (!source) return false;
  bool opened = false;
  try {
    opened = source->OpenFile(QFile::encodeName(fileName).toStdString());
  } catch (const std::exception&) {
    opened = false;
  }
  // The decoder has let go of any earlier clip either way.
  if (!opened) return fail();

  // The clip's values are derived completely before any of them is taken, so a failure
  // leaves nothing half replaced.
  video::TFileStreamInfo fileInfo;
  video::TVideoStreamInfo streamInfo;
  std::optional<output::ClipFacts> facts;
  try {
    source->GetFileInfo(fileInfo);
    source->GetVideoStreamInfo(streamInfo);
    facts = output::DeriveClipFacts(fileInfo, streamInfo);
  } catch (const std::exception&) {
    facts.reset();
  }
  if (!facts) return fail();

  try {
    {
      // Shown only: the size choice's own handler does not run.
      const QSignalBlocker blocker(ComboBox2);
      ComboBox2->setCurrentIndex(ComboBox2->findText(QStringLiteral("Original Size")));
    }
    PreviewTime = 0;
    RangeStart = 0;
    RangeEnd = facts->duration;
    ClipWidth = facts->width;
    ClipHeight = facts->height;
    ProportionRatio = static_cast<double>(ClipWidth) / static_cast<double>(ClipHeight);
    ConstrainActive = false;  // the two writes below must not drive each other
    pic_width->setValue(ClipWidth);
    pic_height->setValue(ClipHeight);
    // The constrain-proportion step, as if the box had been clicked without changing it.
    ConstrainActive = CheckBox5->isChecked();
    emit CheckBox5->clicked(CheckBox5->isChecked());
    ClipDuration = facts->duration;
    ClipFrameRate = static_cast<int>(facts->frameRate);
    ClipFrameCount = facts->frameCount;
    FrameStep = facts->frameStep;
    EstimatedPosition = 0;

    // The first picture (a file without a video stream has none to show).
    display->clear();
    ShowNextFrame();
    if (Closed()) return false;

    SuppressTimeEdits = true;
    duration_info->setText(LongTime(ClipDuration));
    frame_info->setText(QString::number(ClipFrameCount));
    size_info->setText(QString::fromStdString(output::SizeFact(*facts)));
    aspect_info->setText(QString::fromStdString(output::FormatRatio(ProportionRatio)) + QStringLiteral(" : 1"));
    fps_info->setText(QStringLiteral("%1 FPS").arg(ClipFrameRate));
    work_info->setText(LongTime(RangeEnd - RangeStart));
    TotalAbout();
    WriteStartFields(0);
    WriteEndFields(ClipDuration);
    SuppressTimeEdits = false;

    work_image->show();
    PreviewFrame = 0;
    RepaintSeekBar();

    for (controls::TPipButton* button : {PLAY_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON}) button->setEnabled(true);
    PAUSE_BUTTON->setEnabled(false);
    STOP_BUTTON->setEnabled(false);

    Panel1->move(282, Panel1->y());
    Panel2->move(489, Panel2->y());
    work_image->setGeometry(Panel1->x() + 11, work_image->y(), Panel2->x() - Panel1->x(), work_image->height());
  } catch (const std::exception&) {
    SuppressTimeEdits = false;
    return fail();
  }
  return true;
}

void TForm1::ForgetClip() {
  ClipDuration = 0;
  ClipFrameRate = 0;
  ClipFrameCount = 0;
  FrameStep = 0;
  ClipWidth = 0;
  ClipHeight = 0;
  RangeStart = 0;
  RangeEnd = 0;
  PreviewTime = 0;
  PreviewFrame = 0;
  EstimatedPosition = 0;
  for (QLabel* label : {duration_info, frame_info, size_info, aspect_info, fps_info, work_info}) label->clear();
  for (controls::TPipButton* button : {PLAY_BUTTON, PAUSE_BUTTON, STOP_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON}) {
    button->setEnabled(false);
  }
  SuppressTimeEdits = true;
  WriteStartFields(0);
  WriteEndFields(0);
  SuppressTimeEdits = false;
  // Without a clip there is no stretch to count: the line reads as before any load.
  RangeSeconds = 0;
  RangeFrameCount = 0;
  total_info->setText(QStringLiteral(" "));
  display->clear();
  work_image->hide();
  RepaintSeekBar();
}

void TForm1::TotalAbout() {
  // Subtracted in this order: each end is turned into seconds first.
  RangeSeconds = static_cast<double>(RangeEnd) / 1'000'000.0 - static_cast<double>(RangeStart) / 1'000'000.0;
  const double frames = RangeSeconds * IPS->value();
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  // A stretch of years at a high rate does not fit 32 bits; it is held at the limit.
  RangeFrameCount = static_cast<std::int32_t>(
      platform::RoundHalfEven(std::isnan(frames) ? 0.0 : std::clamp(frames, kLow, kHigh)));
  total_info->setText(QStringLiteral("Total about:%1 frames.").arg(static_cast<qint64>(RangeFrameCount) + 1));
}

void TForm1::WriteStartFields(Microseconds time) {
  const bool suppressed = SuppressTimeEdits;
  SuppressTimeEdits = true;
  const QString text = LongTime(time);
  SH_EDIT->setText(text.mid(0, 2));
  SM_EDIT->setText(text.mid(3, 2));
  SS_EDIT->setText(text.mid(6, 2));
  SuppressTimeEdits = suppressed;
}

void TForm1::WriteEndFields(Microseconds time) {
  const bool suppressed = SuppressTimeEdits;
  SuppressTimeEdits = true;
  const QString text = LongTime(time);
  EH_EDIT->setText(text.mid(0, 2));
  EM_EDIT->setText(text.mid(3, 2));
  ES_EDIT->setText(text.mid(6, 2));
  SuppressTimeEdits = suppressed;
}

void TForm1::pathKeyPress() { Dialogs().ShowNotice(this, QString::fromUtf8(kPathNotice)); }

}  // namespace app
