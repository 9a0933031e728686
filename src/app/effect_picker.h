// The effect picker: a side panel that slides out of the main window's right edge, offers
// the twelve effects as a column of image buttons and stays docked while it is open.
#pragma once

#include <QLabel>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace controls {
class TPipButton;
}

namespace app {

class TForm1;

class TForm3 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSlideStep = 20;        // pixels uncovered or covered per step
  static constexpr int kSlideIntervalMs = 10;  // between two steps

  // Created hidden, as a tool window of `main` (which it reads and changes while open); it
  // opens when the main window's Effects button asks for it.
  explicit TForm3(TForm1* main);

  QLabel* Image1;                    // background; pressing it moves the window
  controls::TPipButton* PipButton1;  // "None"
  controls::TPipButton* PipButton2;  // "Black/White"
  controls::TPipButton* PipButton3;  // "GrayScale"
  controls::TPipButton* PipButton4;  // close
  controls::TPipButton* PipButton5;  // "Emboss"
  controls::TPipButton* PipButton6;  // "Invert"
  controls::TPipButton* PipButton7;  // "Blur"
  controls::TPipButton* PipButton8;  // "Sharpen"
  controls::TPipButton* PipButton9;  // "Noise"
  controls::TPipButton* PipButton10; // "Brighten"
  controls::TPipButton* PipButton11; // "Red"
  controls::TPipButton* PipButton12; // "Green"
  controls::TPipButton* PipButton13; // "Blue"
  // The twelve effect buttons in tag order (their "Tag" property is the index).
  QList<controls::TPipButton*> EffectButtons;
  QTimer* SlideTimer;

  // Shows the picker and slides it out of the main window's right edge. Where the window
  // system places windows itself, it just shows the picker, undocked.
  void ShowAndSlideOut();
  // An effect button: sets the main window's effect name and icon, slides in, redraws the
  // preview's current frame with the new effect and closes. Ignored while sliding.
  void PipButton1Click(controls::TPipButton* sender);
  // The close button: slides in and closes. Ignored while sliding.
  void PipButton4Click();
  // One step of the running slide (the timer's tick; tests call it tick by tick).
  void SlideStep();

  bool Sliding() const { return slide_ != Slide::None; }
  // Whether the window system lets the picker slide and dock: the platform plugin's answer
  // (PlatformPlacesWindows) unless set here, as tests do for the other kind of platform.
  void SetWindowsPlaceable(bool placeable) { placeableOverride_ = placeable ? 1 : 0; }
  // How many of the picker's left columns are covered (hidden under the main window).
  int SlideColumn() const { return column_; }

 protected:
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc closes the panel as its close button does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class Slide { None, Out, In };

  // Uncovers the picker from column `column` on and puts that column at the main window's
  // right edge.
  void ShowColumn(int column);
  void SlideIn(std::function<void()> afterwards);
  void EndSlide();
  void RedrawPreview();
  bool Placeable() const;

  TForm1* main_;
  Slide slide_ = Slide::None;
  int column_ = 0;
  std::function<void()> afterSlideIn_;
  int placeableOverride_ = -1;  // -1: ask the platform
};

}  // namespace app
