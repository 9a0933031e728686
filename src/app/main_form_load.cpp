// Loading a video: the file chooser, the clip's facts and the information labels.
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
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

// A printable key typed into the read-only path field, wherever it then goes. Installed after
// the preview's own key watch, so it sees the key first, as the field does.
class PathKeys : public QObject {
 public:
  explicit PathKeys(TForm1* form) : QObject(form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || watched != form_->path || QApplication::focusWidget() != form_->path)
      return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (!text.isEmpty() && text.at(0).isPrint()) form_->pathKeyPress();
    return false;
  }

 private:
  TForm1* form_;
};

}  // namespace

void TForm1::WireLoad() {
  connect(OPEN_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::OPEN_BUTTONClick);
  WatchProgram(new PathKeys(this));
}

void TForm1::OPEN_BUTTONClick() { RunLoad(nullptr); }

void TForm1::OpenVideoFile(const QString& fileName) { OpenVideoPath(QFile::encodeName(fileName)); }

void TForm1::OpenVideoPath(const QByteArray& fileBytes) { RunLoad(&fileBytes); }

void TForm1::RunLoad(const QByteArray* givenFile) {
  if (loading_ || Player.Closed() || Player.InsideDecoderCall()) return;
  loading_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{loading_};
  // A load replaces the clip under a running playback: pause it first, so the Play loop
  // below us ends at its next check instead of playing on into the new clip.
  if (!State.PlaybackStopped) PAUSE_BUTTONClick();

  BusyCursor busy(this, display);
  OPEN_BUTTON->setEnabled(false);
  QCoreApplication::processEvents();
  if (Player.Closed()) return;

  const QByteArray fileName =
      givenFile ? *givenFile
                : QFile::encodeName(
                      Dialogs().OpenFileName(this, QStringLiteral("Open"), QString(), VideoFilters(), QString::fromUtf8(kAllMedia)));
  if (Player.Closed()) return;
  if (!fileName.isEmpty()) LoadChosenFile(fileName);
  if (Player.Closed()) return;

  // Whatever happened, the button comes back: after a cancel, a failure or a load.
  QCoreApplication::processEvents();
  if (Player.Closed()) return;
  OPEN_BUTTON->setEnabled(true);
}

bool TForm1::LoadChosenFile(const QByteArray& fileName) {
  // The file is opened by the file system's bytes, whatever they are; the field shows them as
  // well as it can.
  const std::string fileBytes = fileName.toStdString();
  path->setStyleSheet(QStringLiteral("QLineEdit { color: black; }"));
  path->setText(QFile::decodeName(fileName));
  QCoreApplication::processEvents();
  PreviewSource* source = Player.Source();
  if (!source) return false;

  if (!source->LibrariesLoaded() && !source->LoadLibraries((State.AppDir + QStringLiteral("LibAV")).toStdString())) {
    Dialogs().ShowNotice(this, QString::fromUtf8(kLaunchError));
    return false;
  }

  auto fail = [this](const QString& text = QString::fromUtf8(kNotRecognised)) {
    Dialogs().ShowSure(this, MessageMode::OkOnly, text);
    if (Player.Closed()) return false;
    path->clear();
    ForgetClip();
    return false;
  };

  QCoreApplication::processEvents();
  source = Player.Source();
  if (!source) return false;
  bool opened = false;
  try {
    opened = source->OpenFile(fileBytes);
  } catch (const std::exception&) {
    opened = false;
  }
  // The decoder has let go of any earlier clip either way. A file that is not there, that
  // cannot be read, whose pictures pass the size limit or that is text is named as the command
  // line names it; the rest is not recognised.
  if (!opened) {
    const output::OpenError error = source->OpenFailure();
    if (const std::string line = output::OpenRefusalLine(error, fileBytes, source->OpenDetail()); !line.empty())
      return fail(QFile::decodeName(QByteArray::fromStdString(line)));
    return fail();
  }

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
  // A file without a video stream (a song, even one with a cover picture) is no clip: it is
  // refused as the command line refuses it, not loaded with made-up facts.
  if (source->VideoStreamCount() <= 0)
    return fail(QFile::decodeName(QByteArray::fromStdString(output::NoVideoStreamLine(fileBytes))));
  if (!facts) return fail();

  try {
    {
      // Shown only: the size choice's own handler does not run.
      const QSignalBlocker blocker(ComboBox2);
      ComboBox2->setCurrentIndex(ComboBox2->findText(QStringLiteral("Original Size")));
    }
    MainState& m = State;
    m.PreviewTime = 0;
    m.RangeStart = 0;
    m.RangeEnd = facts->duration;
    m.ClipWidth = facts->width;
    m.ClipHeight = facts->height;
    m.ProportionRatio = static_cast<double>(m.ClipWidth) / static_cast<double>(m.ClipHeight);
    m.ConstrainActive = false;  // the two writes below must not drive each other
    pic_width->setValue(m.ClipWidth);
    pic_height->setValue(m.ClipHeight);
    // The constrain-proportion step, as if the box had been clicked without changing it.
    m.ConstrainActive = CheckBox5->isChecked();
    emit CheckBox5->clicked(CheckBox5->isChecked());
    m.ClipDuration = facts->duration;
    m.ClipFrameRate = facts->exactFrameRate;
    m.ClipFrameCount = facts->frameCount;
    m.FrameStep = facts->frameStep;
    m.EstimatedPosition = 0;

    // The first picture.
    display->clear();
    Player.ShowNextFrame();
    if (Player.Closed()) return false;

    m.SuppressTimeEdits = true;
    duration_info->setText(LongTime(m.ClipDuration));
    frame_info->setText(QString::number(m.ClipFrameCount));
    size_info->setText(QString::fromStdString(output::SizeFact(*facts)));
    aspect_info->setText(QString::fromStdString(output::FormatRatio(m.ProportionRatio)) + QStringLiteral(" : 1"));
    fps_info->setText(QString::fromStdString(output::FormatFrameRate(m.ClipFrameRate)) + QStringLiteral(" FPS"));
    work_info->setText(LongTime(m.RangeEnd - m.RangeStart));
    TotalAbout();
    WriteStartFields(0);
    WriteEndFields(m.ClipDuration);
    m.SuppressTimeEdits = false;

    work_image->show();
    m.PreviewFrame = 0;
    RepaintSeekBar();

    for (controls::TPipButton* button : {PLAY_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON, RUN_BUTTON}) button->setEnabled(true);
    PAUSE_BUTTON->setEnabled(false);
    STOP_BUTTON->setEnabled(false);

    Panel1->move(282, Panel1->y());
    Panel2->move(489, Panel2->y());
    work_image->setGeometry(Panel1->x() + 11, work_image->y(), Panel2->x() - Panel1->x(), work_image->height());
    // The conversion reads the new clip through the player, with the plan of a fresh load.
    Conversion.Attach(Player.Frames(), *facts, fileBytes, true);
  } catch (const std::exception&) {
    State.SuppressTimeEdits = false;
    return fail();
  }
  return true;
}

void TForm1::ForgetClip() {
  Conversion.Detach();
  MainState& m = State;
  m.ClipDuration = 0;
  m.ClipFrameRate = 0;
  m.ClipFrameCount = 0;
  m.FrameStep = 0;
  m.ClipWidth = 0;
  m.ClipHeight = 0;
  m.RangeStart = 0;
  m.RangeEnd = 0;
  m.PreviewTime = 0;
  m.PreviewFrame = 0;
  m.EstimatedPosition = 0;
  for (QLabel* label : {duration_info, frame_info, size_info, aspect_info, fps_info, work_info}) label->clear();
  for (controls::TPipButton* button : {PLAY_BUTTON, PAUSE_BUTTON, STOP_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON, RUN_BUTTON}) {
    button->setEnabled(false);
  }
  m.SuppressTimeEdits = true;
  WriteStartFields(0);
  WriteEndFields(0);
  m.SuppressTimeEdits = false;
  // Without a clip there is no stretch to count: the line reads as before any load.
  m.RangeSeconds = 0;
  m.RangeFrameCount = 0;
  total_info->setText(QStringLiteral(" "));
  display->clear();
  work_image->hide();
  RepaintSeekBar();
}

void TForm1::pathKeyPress() { Dialogs().ShowNotice(this, QString::fromUtf8(kPathNotice)); }

}  // namespace app
