#include "app/about_form.h"

#include <QLabel>

#include "app/artwork.h"
#include "app/build_settings.h"
#include "controls/button_art.h"
#include "controls/pip_button.h"
#include "controls/pip_image.h"
#include "controls/window_frame.h"
#include "platform/qt/shell.h"

namespace app {

Tabout_form::Tabout_form(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("about_form"));
  setFixedSize(431, 267);
  setModal(true);
  // The outline runs from (1, 1) to the far corner, one pixel in at the top and left.
  setMask(controls::RoundedOutline(QRect(1, 1, width() - 1, height() - 1)));

  const QString product = QString::fromUtf8(build::kProductName);
  setWindowTitle(product);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(rect());
  const QImage background = artwork::AboutBackground(product, devicePixelRatioF());
  Image1->setPixmap(QPixmap::fromImage(background));
  new controls::TWindowDragger(Image1);

  Label4 = new QLabel(QStringLiteral("Learn more information please visit"), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setGeometry(28, 150, 380, 18);

  Label2 = new controls::TPipImage(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setText(QString::fromUtf8(build::kHomePage));
  Label2->setStyleSheet(QStringLiteral("QLabel#Label2 { color: #1a62cc; text-decoration: underline; }"));
  Label2->setCursor(Qt::PointingHandCursor);
  Label2->setGeometry(28, 172, 380, 18);
  Label2->adjustSize();
  connect(Label2, &controls::TPipImage::OnClick, this, &Tabout_form::Label2Click);

  sys_max = new controls::TPipButton(this);
  sys_max->setObjectName(QStringLiteral("sys_max"));
  controls::ButtonArt close;
  close.size = QSize(30, 26);
  close.glyph = controls::Glyph::Close;
  close.kind = controls::ButtonKind::Flat;
  close.ink = QColor(255, 255, 255);
  // The strip is opaque, so it carries the colour of the band behind its place; the band
  // is a gradient, and one sample at the button's centre differs from its edges by a shade.
  const QPoint closeAt(width() - close.size.width() - 8, 8);
  const QPointF centre = QRectF(QPointF(closeAt), QSizeF(close.size)).center() * background.devicePixelRatio();
  close.background = background.pixelColor(centre.toPoint());
  sys_max->setPicture(controls::MakeButtonStrip(close, devicePixelRatioF()));
  sys_max->move(closeAt);
  connect(sys_max, &controls::TPipButton::OnClick, this, &Tabout_form::sys_maxClick);

  Label6 = new QLabel(QStringLiteral("1.1"), this);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->hide();
}

void Tabout_form::Label2Click() { platform::OpenWebAddress(Label2->text()); }

void Tabout_form::sys_maxClick() { close(); }

}  // namespace app
