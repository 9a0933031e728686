/*
 * An image button that cuts four state pictures out of one strip and shows one of them on a
 * canvas. With Ani on, it cross-fades normal to hover through a timer. Mouse, key, focus, enable
 * and hide events pick what is shown through ShowState or Paint. Enter and leave start the fade
 * timer, whose FadeTimerTick steps fadeLevel_ until it leaves 0..255. The first constructor
 * installs an accessibility factory once for the process; it shows the button to screen readers as
 * a push button whose press action calls Click.
 */
#include "controls/pip_button.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/blend_table.h"
#include "controls/look.h"

namespace controls {

namespace {

// What a screen reader sees of an image button: a push button with its accessible name and
// description, that its press action clicks.
class PipButtonAccessible : public QAccessibleWidget {
 public:
  explicit PipButtonAccessible(TPipButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QStringList actionNames() const override { return {pressAction()}; }
  // Press goes through Click, so a disabled button ignores it like a mouse.
  void doAction(const QString& action) override {
    if (action == pressAction()) static_cast<TPipButton*>(widget())->Click();
  }
};

QAccessibleInterface* PipButtonAccessibleFactory(const QString& className, QObject* object) {
  // Compares the exact class name, so a subclass of TPipButton reports another name and gets Qt's
  // default interface; nullptr lets Qt use that default.
  if (className == QLatin1String(TPipButton::staticMetaObject.className())) {
    if (auto* button = qobject_cast<TPipButton*>(object)) return new PipButtonAccessible(button);
  }
  return nullptr;
}

}  // namespace

TPipButton::TPipButton(QWidget* parent) : QWidget(parent) {
  // A function-local static runs its initialiser once per process, however many buttons are built.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(PipButtonAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  resize(105, 105);
  // Tab only, so a mouse click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::TabFocus);
  fadeTimer_.setInterval(kFadeIntervalMs);
  connect(&fadeTimer_, &QTimer::timeout, this, &TPipButton::FadeTimerTick);
}

void TPipButton::setPicture(const QImage& strip) {
  picture_ = strip;
  if (!picture_.isNull() && picture_.width() > 0 && picture_.height() > 0) {
    ani_ = true;
    const qreal ratio = picture_.devicePixelRatio();
    // A 420 x 105 strip at ratio 1 gives 105 x 105; an 840 x 210 strip at ratio 2 gives the same
    // 105 x 105.
    resize(qRound((picture_.width() / 4) / ratio), qRound(picture_.height() / ratio));
  }
  // Also runs for an empty strip; StateImage then returns a null image and the canvas is cleared.
  Paint();
}

QImage TPipButton::StateImage(int state) const {
  const int width = StateWidth();
  // StateWidth is 0 for a strip under 4 pixels wide, and states outside 0..3 have no rectangle.
  if (width <= 0 || picture_.height() <= 0 || state < 0 || state > 3) return {};
  // With states 105 wide, state 2 (pressed) is the rectangle starting at x = 210.
  QImage image = picture_.copy(state * width, 0, width, picture_.height());
  image.setDevicePixelRatio(picture_.devicePixelRatio());
  return image;
}

void TPipButton::Paint() { ShowState(isEnabled() ? StateNormal : StateDisabled); }

void TPipButton::ShowState(int state) {
  canvas_ = StateImage(state);
  update();
}

void TPipButton::StopFade() {
  fadeTimer_.stop();
  fadingIn_ = false;
  fadingOut_ = false;
}

void TPipButton::FadeTimerTick() {
  // The work pictures are 24-bit: the blend works on three colour bytes per pixel.
  normalWork_ = StateImage(StateNormal).convertToFormat(QImage::Format_RGB888);
  hoverWork_ = StateImage(StateHover).convertToFormat(QImage::Format_RGB888);
  normalWork_.setDevicePixelRatio(picture_.devicePixelRatio());
  auto blendAndDraw = [this] {
    if (normalWork_.isNull()) return;
    // BlendInPlace overwrites normalWork_, which then becomes the canvas.
    BlendInPlace(normalWork_, hoverWork_, fadeLevel_);
    canvas_ = normalWork_;
    update();
  };
  // Each tick draws the current level and then steps it. Fading in from 0 draws 0, 10, ... 250;
  // the level then reaches 260, which ends the fade on the exact hover look after 26 ticks.
  if (fadingIn_) {
    blendAndDraw();
    fadeLevel_ += kFadeStep;
  } else if (fadingOut_) {
    blendAndDraw();
    // Fading out from 255 draws 255, 245, ... 5; the level then reaches -5, which ends on the
    // normal look.
    fadeLevel_ -= kFadeStep;
  }
  // While the level stays within 0..255 the timer keeps running.
  if (fadeLevel_ >= 0 && fadeLevel_ <= 255) return;
  if (fadingIn_) {
    fadeLevel_ = 255;
    ShowState(StateHover);
  } else if (fadingOut_) {
    fadeLevel_ = 0;
    ShowState(StateNormal);
  }
  StopFade();
}

void TPipButton::Click() {
  if (isEnabled()) emit OnClick();
}

void TPipButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!canvas_.isNull()) painter.drawImage(0, 0, canvas_);
  if (!hasFocus()) return;
  // The focus ring: the accent colour two pixels wide, one pixel inside the edge, with the
  // rounding of the program's buttons.
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(look::kAccent);
  pen.setWidthF(2.0);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
}

void TPipButton::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is ignored so the keypad's Enter counts as a plain Enter.
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (modifiers != Qt::NoModifier || (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Accepted even when it is repeated or the button is disabled, so the key is not passed on to
  // the parent.
  event->accept();
  if (event->isAutoRepeat() || !isEnabled()) return;
  if (key == Qt::Key_Space) {
    // Space shows the pressed look and clicks on release; Return and Enter click at once.
    spaceDown_ = true;
    StopFade();
    ShowState(StatePressed);
  } else {
    Click();
  }
}

void TPipButton::keyReleaseEvent(QKeyEvent* event) {
  // Releases of other keys, and a Space that went down elsewhere, are passed on untouched.
  if (event->key() != Qt::Key_Space || !spaceDown_) {
    QWidget::keyReleaseEvent(event);
    return;
  }
  event->accept();
  if (event->isAutoRepeat()) return;
  spaceDown_ = false;
  // The look follows where the mouse is now before OnClick is raised.
  ShowState(underMouse() ? StateHover : StateNormal);
  Click();
}

void TPipButton::focusInEvent(QFocusEvent* event) {
  // Repaints so the focus ring appears; focusOutEvent repaints to remove it.
  update();
  QWidget::focusInEvent(event);
}

void TPipButton::focusOutEvent(QFocusEvent* event) {
  // Space let go elsewhere clicks nothing.
  if (spaceDown_) {
    spaceDown_ = false;
    Paint();
  }
  update();
  QWidget::focusOutEvent(event);
}

void TPipButton::enterEvent(QEnterEvent* event) {
  if (ani_ && isEnabled()) {
    // fadeLevel_ is not reset, so entering during a fade-out reverses the fade from the level it
    // had reached.
    fadingIn_ = true;
    fadingOut_ = false;
    fadeTimer_.start();
  } else if (isEnabled()) {
    ShowState(StateHover);
  }
  QWidget::enterEvent(event);
  emit OnMouseEnter();
}

void TPipButton::leaveEvent(QEvent* event) {
  if (ani_ && isEnabled()) {
    fadingOut_ = true;
    fadingIn_ = false;
    fadeTimer_.start();
  } else if (isEnabled()) {
    ShowState(StateNormal);
  }
  QWidget::leaveEvent(event);
  emit OnMouseLeave();
}

void TPipButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    StopFade();
    // A later leave then fades out from the full hover look.
    fadeLevel_ = 255;
    ShowState(StatePressed);
  }
  emit OnMouseDown(event);
}

void TPipButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool left = event->button() == Qt::LeftButton;
  if (left) {
    StopFade();
    ShowState(StateHover);
  }
  emit OnMouseUp(event);
  // Only a left release inside the button clicks, after OnMouseUp; pressing and dragging off
  // before releasing gives no click.
  if (left && rect().contains(event->position().toPoint())) emit OnClick();
}

void TPipButton::mouseMoveEvent(QMouseEvent* event) { emit OnMouseMove(event); }

void TPipButton::hideEvent(QHideEvent* event) {
  StopFade();
  // The next enter fades in from the normal look.
  fadeLevel_ = 0;
  Paint();
  QWidget::hideEvent(event);
}

void TPipButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // A fade left running would go on drawing the enabled looks over a disabled button.
    StopFade();
    Paint();
  }
  QWidget::changeEvent(event);
}

}  // namespace controls
