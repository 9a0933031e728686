// The splash: a picture that fades in, holds, and fades out at start-up.
#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

namespace app {

// A borderless, always-on-top 420 x 160 window drawn with window-level opacity. Timer1
// (30 ms) steps the fade by +15 in and -10 out; Timer2 (2000 ms) holds it fully opaque.
// A press or release on the picture skips ahead: during the fade-in to full opacity,
// during the hold to the fade-out. The window closes once the level drops below 0.
class Tlogo_flash : public QDialog {
  Q_OBJECT

 public:
  explicit Tlogo_flash(QWidget* parent = nullptr);

  QLabel* Image1;
  QTimer* Timer1;
  QTimer* Timer2;
  int Level = 0;
  bool FadingOut = false;
  // Set when the program starts with a file to open: the splash fades in and straight out
  // again, without holding, so the video comes up sooner.
  bool SkipHold = false;

  // The last opacity set, 0..255.
  int Opacity() const { return opacity_; }
  // True once the fade has run out and the splash closed itself.
  bool Finished() const { return finished_; }

  // Starts the fade-in from full transparency.
  void FormShow();
  // One fade step: clamps into the hold past 255, sets the opacity, steps the level, and
  // closes the splash once the level is below 0.
  void Timer1Timer();
  // Ends the hold: the fade-out begins.
  void Timer2Timer();
  // The same for a press and a release on the picture.
  void Image1MouseDownOrUp();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetOpacity(int level);

  int opacity_ = 0;
  bool finished_ = false;
};

}  // namespace app
