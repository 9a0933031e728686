// The main window with a video that comes through a pipe whose writer sends nothing more:
// the read waits, and Esc, Stop, the progress window's Cancel and the close box still end it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/main_form.h"
#include "app/wait_form.h"
#include "clips.h"
#include "controls/paint_box.h"
#include "controls/pip_button.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "recording_shell.h"
#include "watchdog.h"

namespace {

using app::TForm1;

// 12 s in a container that states its duration at the start (a pipe has no other way to
// tell it), larger than a pipe holds at once.
std::string StreamClip() {
  return testsupport::MakeClip("blocked_read_160x120.mkv",
                               {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=12", "-pix_fmt",
                                "yuv420p", "-c:v", "libx264", "-g", "10"});
}

// The first `percent` per cent of a file's bytes.
std::vector<unsigned char> Head(const std::string& file, int percent) {
  std::vector<unsigned char> bytes = testsupport::ReadFileBytes(file);
  bytes.resize(bytes.size() * static_cast<std::size_t>(percent) / 100);
  return bytes;
}

// A named pipe in a fresh folder. Unless `opensWriter` is false, a thread opens its writing
// end, writes `bytes` as fast as a reader takes them and then keeps the pipe open, sending
// nothing more, until the object ends.
class Fifo {
 public:
  Fifo(std::vector<unsigned char> bytes, bool opensWriter, const char* name = "video.mkv") : bytes_(std::move(bytes)) {
    path_ = testsupport::MakeTempDir("blocked_read") + "/" + name;
    if (::mkfifo(path_.c_str(), 0600) != 0) return;
    made_ = true;
    if (opensWriter) thread_ = std::thread([this] { Write(); });
  }
  ~Fifo() {
    stop_ = true;
    if (thread_.joinable()) {
      // A writer still waiting for its reader is let through by a reader of our own.
      const int unblock = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
      thread_.join();
      if (unblock >= 0) ::close(unblock);
    }
    ::unlink(path_.c_str());
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  bool Made() const { return made_; }
  QString Path() const { return QString::fromStdString(path_); }
  bool AllWritten() const { return written_; }

 private:
  void Write() {
    const int fd = ::open(path_.c_str(), O_WRONLY);
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    std::size_t at = 0;
    while (!stop_ && at < bytes_.size()) {
      pollfd one{fd, POLLOUT, 0};
      if (::poll(&one, 1, 50) <= 0) continue;
      const ssize_t put = ::write(fd, bytes_.data() + at, bytes_.size() - at);
      if (put > 0) at += static_cast<std::size_t>(put);
      else if (put < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    written_ = at == bytes_.size();
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::close(fd);
  }

  std::string path_;
  std::vector<unsigned char> bytes_;
  bool made_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> written_{false};
  std::thread thread_;
};

// Every 100 ms: once events have run from inside one decoder call for half a second without a
// new picture (the read waits), `act` is called there, again for each later such wait.
class WhenReadWaits {
 public:
  WhenReadWaits(TForm1& form, std::function<void()> act) : form_(form), act_(std::move(act)) {
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  int Waits() const { return waits_; }
  // Called on ticks outside any decoder call.
  std::function<void()> outside;

 private:
  void Tick() {
    if (!form_.Player.InsideDecoderCall() || form_.Player.Closed()) {
      stale_ = 0;
      if (outside) outside();
      return;
    }
    const platform::Microseconds time = form_.Player.FAVProbe->FrameTime();
    if (stale_ == 0 || time != lastTime_) {
      lastTime_ = time;
      stale_ = 1;
      return;
    }
    if (++stale_ < 5) return;
    stale_ = 0;
    ++waits_;
    act_();
  }

  TForm1& form_;
  std::function<void()> act_;
  QTimer timer_;
  int stale_ = 0;
  int waits_ = 0;
  platform::Microseconds lastTime_ = 0;
};

class BlockedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testqt::App();
    folder_ = QString::fromStdString(testsupport::MakeTempDir("blocked_read_app"));
    form_ = std::make_unique<TForm1>();
    form_->State.AppDir = folder_ + QLatin1Char('/');
    form_->show();
  }
  void TearDown() override {
    if (form_ && !form_->Player.Closed()) form_->close();
    form_.reset();
  }
  static void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3)); }
  // Esc as the user presses it on the main window.
  void PressEscape() { QTest::keyPress(KeyTarget(), Qt::Key_Escape); }
  void ReleaseEscape() {
    if (form_->State.EscapeHeld) QTest::keyRelease(KeyTarget(), Qt::Key_Escape);
  }
  QWidget* KeyTarget() {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == form_.get() ? focus : form_.get();
  }
  void Load(const Fifo& fifo) {
    dialogs_.openAnswers.push_back(fifo.Path());
    Click(form_->OPEN_BUTTON);
  }

  testqt::Watchdog watchdog_{std::chrono::seconds(90)};
  testqt::RecordingShell shell_;
  testqt::RecordingDialogs dialogs_;
  QString folder_;
  std::unique_ptr<TForm1> form_;
};

struct LoadCase {
  const char* name;
  bool opensWriter;
  const char* fileName;
};

// A load whose read waits (nobody writing yet, or a writer that sends nothing) ends with Esc:
// the load fails as stopped and the window stays usable.
TEST_F(BlockedReadTest, EscapeEndsALoadWhoseReadWaits) {
  // A picture's name takes another way in (the picture reader opens files by name).
  for (const LoadCase& c : {LoadCase{"no writer", false, "video.mkv"}, LoadCase{"silent writer", true, "video.mkv"},
                            LoadCase{"no writer, picture name", false, "still.png"},
                            LoadCase{"silent writer, picture name", true, "still.png"}}) {
    SCOPED_TRACE(c.name);
    Fifo fifo({}, c.opensWriter, c.fileName);
    ASSERT_TRUE(fifo.Made());
    dialogs_.sure.clear();
    WhenReadWaits waits(*form_, [this] { PressEscape(); });
    waits.outside = [this] { ReleaseEscape(); };
    Load(fifo);
    ReleaseEscape();
    EXPECT_GE(waits.Waits(), 1);
    ASSERT_FALSE(form_->Player.Closed());
    EXPECT_EQ(form_->Player.FAVProbe->LastFailure(), video::TFFDecoder::Failure::Stopped) << form_->Player.FAVProbe->LastError();
    EXPECT_EQ(form_->State.ClipFrameCount, 0);
    EXPECT_FALSE(form_->PLAY_BUTTON->isEnabled());
    EXPECT_TRUE(form_->OPEN_BUTTON->isEnabled());
    EXPECT_EQ(dialogs_.sure.size(), 1u);
  }
}

// The close box pressed while a load's read waits: the load returns, the decoder goes once
// its call has returned, and nothing is touched after that.
TEST_F(BlockedReadTest, ClosingTheWindowEndsALoadWhoseReadWaits) {
  Fifo fifo({}, true);
  ASSERT_TRUE(fifo.Made());
  WhenReadWaits waits(*form_, [this] { Click(form_->EXIT_BUTTON); });
  Load(fifo);
  EXPECT_EQ(waits.Waits(), 1);
  EXPECT_TRUE(form_->Player.Closed());
  EXPECT_FALSE(form_->isVisible());
  // The decoder's delayed end runs here.
  QCoreApplication::processEvents();
  EXPECT_TRUE(form_->Player.Closed());
}

// A clip whose stream stops coming in the middle: it loads, plays up to where the data ends,
// and Stop ends the read that then waits; buttons come back as after any stop.
TEST_F(BlockedReadTest, StopEndsPlaybackWhoseReadWaits) {
  Fifo fifo(Head(StreamClip(), 60), true);
  ASSERT_TRUE(fifo.Made());
  Load(fifo);
  ASSERT_GT(form_->State.ClipFrameCount, 0) << "the first part of the stream did not load";
  ASSERT_TRUE(form_->PLAY_BUTTON->isEnabled());
  // While the read waits, commands that would start other work with the decoder do nothing
  // (they would run nested inside its read); then Stop.
  std::size_t opensBefore = 0;
  std::int64_t frameBefore = -1;
  std::int64_t frameAfter = -2;
  WhenReadWaits waits(*form_, [&] {
    opensBefore = dialogs_.openCalls.size();
    frameBefore = form_->State.PreviewFrame;
    for (QWidget* button : std::initializer_list<QWidget*>{form_->OPEN_BUTTON, form_->NEXT_BUTTON, form_->PREV_BUTTON,
                                                           form_->CAP_BUTTON, form_->RUN_BUTTON}) {
      EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
      Click(button);
    }
    QTest::mouseClick(form_->PaintBox1, Qt::LeftButton, {}, QPoint(200, 5));
    frameAfter = form_->State.PreviewFrame;
    Click(form_->STOP_BUTTON);
  });
  Click(form_->PLAY_BUTTON);
  EXPECT_EQ(waits.Waits(), 1);
  EXPECT_EQ(dialogs_.openCalls.size(), opensBefore);
  EXPECT_EQ(frameAfter, frameBefore);
  EXPECT_TRUE(dialogs_.saveCalls.empty());
  EXPECT_TRUE(dialogs_.modals.empty());
  EXPECT_TRUE(dialogs_.notices.empty()) << dialogs_.notices.front().toStdString();
  EXPECT_TRUE(fifo.AllWritten());
  EXPECT_TRUE(form_->State.PlaybackStopped);
  EXPECT_EQ(form_->Player.PlayLoopDepth(), 0);
  EXPECT_TRUE(form_->PLAY_BUTTON->isEnabled());
  EXPECT_FALSE(form_->PAUSE_BUTTON->isEnabled());
  // (The seek back that Stop asks for waits for a new writer of the pipe: the window closes.)
  form_->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form_->Player.Closed());
}

// Convert on such a stream: the seeks of the main window end with Esc, the extraction with the
// progress window's Cancel; the output window never opens and nothing is written.
TEST_F(BlockedReadTest, CancelEndsAnExtractionWhoseReadWaits) {
  Fifo fifo(Head(StreamClip(), 60), true);
  ASSERT_TRUE(fifo.Made());
  Load(fifo);
  ASSERT_GT(form_->State.ClipFrameCount, 0) << "the first part of the stream did not load";
  form_->IPS->setValue(10);
  int cancels = 0;
  WhenReadWaits waits(*form_, [&] {
    if (form_->Form_wait->Running()) {
      ++cancels;
      Click(form_->Form_wait->Button1);
    } else {
      PressEscape();
    }
  });
  waits.outside = [this] { ReleaseEscape(); };
  int waitResult = -1;
  dialogs_.onModal = [&](QDialog* dialog) {
    if (dialog != form_->Form_wait) return static_cast<int>(QDialog::Accepted);
    waitResult = dialog->exec();
    return waitResult;
  };
  Click(form_->RUN_BUTTON);
  ReleaseEscape();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(waitResult, QDialog::Rejected);
  ASSERT_EQ(dialogs_.modals.size(), 1u);
  EXPECT_EQ(dialogs_.modals[0], form_->Form_wait);
  EXPECT_FALSE(form_->Player.Closed());
  const QStringList left = QDir(folder_).entryList(QDir::Files | QDir::NoDotAndDotDot);
  EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
