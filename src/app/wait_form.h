// The progress window of the frame extraction: "Please waiting...", a gauge and Cancel.
#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <functional>

#include "output/conversion_events.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace app {

// A fixed dialog, always on top, 371 x 79. Showing it runs the extraction once (from the first
// showEvent of each showing, so switching windows never starts a second one); it then closes
// itself through Timer1 with Accepted, or with Rejected when the extraction was cancelled.
// While the extraction runs, Cancel, the close box and Esc all set ExtractCancel and the
// window stays until the loop has ended.
class TForm_wait : public QDialog {
  Q_OBJECT

 public:
  explicit TForm_wait(QWidget* parent = nullptr);

  QLabel* Label4;
  QProgressBar* ProgressBar1;
  QPushButton* Button1;  // "Cancel"
  QPushButton* Button2;  // hidden OK
  QTimer* Timer1;        // 100 ms, closes the window after the extraction

  std::atomic<bool> ExtractCancel{false};

  // The extraction to run when the window is shown: it reports to the events given (which
  // move the gauge and let window events run) and may poll the flag given. Set by the convert
  // command before showing the window.
  std::function<void(output::ConversionEvents&, std::atomic<bool>&)> Extraction;
  // Called when Cancel, the close box or Esc asks a running extraction to stop.
  std::function<void()> OnCancel;

  bool Running() const { return running_; }

  // Runs the extraction (once per showing) and starts Timer1.
  void FormActivate();
  // Sets ExtractCancel; a running extraction is asked to stop.
  void Button1Click();
  // Stops itself and closes the window: Rejected when ExtractCancel is set, else Accepted.
  void Timer1Timer();

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  bool running_ = false;
  bool started_ = false;
};

}  // namespace app
