#include "app/logo_flash.h"

#include <QEvent>
#include <QLabel>
#include <algorithm>

#include "app/artwork.h"
#include "app/build_settings.h"

namespace app {

Tlogo_flash::Tlogo_flash(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("logo_flash"));
  setFixedSize(420, 160);
  setModal(true);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(rect());
  Image1->setPixmap(QPixmap::fromImage(artwork::SplashPicture(QString::fromUtf8(build::kProductName), devicePixelRatioF())));
  Image1->installEventFilter(this);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(30);
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(2000);
  connect(Timer1, &QTimer::timeout, this, &Tlogo_flash::Timer1Timer);
  connect(Timer2, &QTimer::timeout, this, &Tlogo_flash::Timer2Timer);
  SetOpacity(0);
}

void Tlogo_flash::SetOpacity(int level) {
  opacity_ = level & 0xFF;
  setWindowOpacity(opacity_ / 255.0);
}

void Tlogo_flash::FormShow() {
  Level = 0;
  FadingOut = false;
  finished_ = false;
  Timer1->start();
}

void Tlogo_flash::Timer1Timer() {
  // The tick that reaches full opacity still adds 15, so the first hold ends at 270 and
  // the next tick clamps again and starts a second hold: about 4 s fully opaque in all.
  if (Level > 255) {
    Level = 255;
    if (SkipHold) {
      FadingOut = true;
    } else {
      Timer1->stop();
      Timer2->start();
    }
  }
  SetOpacity(Level);
  Level += FadingOut ? -10 : 15;
  if (Level < 0) {
    Timer1->stop();
    Timer2->stop();
    finished_ = true;
    done(QDialog::Accepted);
  }
}

void Tlogo_flash::Timer2Timer() {
  FadingOut = true;
  Timer2->stop();
  Timer1->start();
}

void Tlogo_flash::Image1MouseDownOrUp() {
  if (Timer1->isActive() && !FadingOut) {
    Level = 255;
    Timer1->stop();
    Timer2->start();
    SetOpacity(255);
  } else if (Timer2->isActive()) {
    // The first hold begins with Level at 270; left there, the next tick would clamp it
    // and start another 2-second hold instead of the fade-out the click asked for.
    Level = std::min(Level, 255);
    FadingOut = true;
    Timer2->stop();
    Timer1->start();
  }
}

void Tlogo_flash::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

bool Tlogo_flash::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Image1 && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
                            event->type() == QEvent::MouseButtonRelease)) {
    Image1MouseDownOrUp();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace app
