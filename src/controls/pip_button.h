// The image button: a windowless command drawn from a four-state picture strip.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace controls {

// Paints one of four states cut from a single strip (left to right: normal, hover,
// pressed, disabled; each strip width / 4 wide) and, with Ani on, cross-fades between
// the normal and hover looks on enter and leave in steps of 10 levels every 10 ms.
// Tab reaches it (a mouse click does not take the focus from a field); with the focus it
// shows a ring inside its edge and Space (on release) or Enter clicks it.
class TPipButton : public QWidget {
  Q_OBJECT

 public:
  enum State { StateNormal = 0, StateHover = 1, StatePressed = 2, StateDisabled = 3 };
  static constexpr int kFadeStep = 10;
  static constexpr int kFadeIntervalMs = 10;

  // A new button is 105 x 105 with no picture and Ani off.
  explicit TPipButton(QWidget* parent = nullptr);

  const QImage& Picture() const { return picture_; }
  // Keeps a copy of `strip`. A non-empty strip turns Ani on and sizes the button to one
  // state (strip width / 4 by strip height, in the strip's pixels divided by its device
  // pixel ratio, so a strip drawn for a 200 % screen keeps the same size on screen); an
  // empty one leaves size and Ani as they are.
  void setPicture(const QImage& strip);

  bool Ani() const { return ani_; }
  void setAni(bool on) { ani_ = on; }

  // Width of one state: the integer quotient, so up to 3 rightmost columns are never shown.
  int StateWidth() const { return picture_.width() / 4; }
  // A copy of one state's rectangle of the strip; null when the strip is empty or too narrow.
  QImage StateImage(int state) const;

  int FadeLevel() const { return fadeLevel_; }
  bool FadingIn() const { return fadingIn_; }
  bool FadingOut() const { return fadingOut_; }
  const QTimer& FadeTimer() const { return fadeTimer_; }
  // What the button shows now (null when it has nothing to show).
  const QImage& Canvas() const { return canvas_; }

  // Clicks the button as the mouse would: OnClick, unless the button is disabled.
  void Click();

  // One step of the cross-fade; called by the fade timer (and by tests, tick by tick).
  void FadeTimerTick();

 signals:
  void OnClick();
  void OnMouseDown(QMouseEvent* event);
  void OnMouseUp(QMouseEvent* event);
  void OnMouseMove(QMouseEvent* event);
  void OnMouseEnter();
  void OnMouseLeave();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Hidden with its window (a close button closes the window under the mouse, and no leave
  // follows): the hover and pressed looks are dropped, so the button shows its normal look
  // when the window opens again.
  void hideEvent(QHideEvent* event) override;

 private:
  // A full repaint: state 0 when enabled, state 3 when disabled.
  void Paint();
  // Puts one state of the strip on the canvas at once.
  void ShowState(int state);
  void StopFade();

  QImage picture_;
  QImage canvas_;
  QImage normalWork_;
  QImage hoverWork_;
  QTimer fadeTimer_;
  bool ani_ = false;
  int fadeLevel_ = 0;
  bool fadingIn_ = false;
  bool fadingOut_ = false;
  // Space went down on this button and has not come up yet.
  bool spaceDown_ = false;
};

}  // namespace controls
