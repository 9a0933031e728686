#include "app/effect_picker.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <algorithm>
#include <string>

#include "app/choice_lists.h"
#include "app/main_form.h"
#include "app/picker_artwork.h"
#include "app/window_placement.h"
#include "controls/button_art.h"
#include "controls/look.h"
#include "controls/pip_button.h"
#include "controls/window_frame.h"

namespace app {

TForm3::TForm3(TForm1* main) : QWidget(main, Qt::Tool | Qt::FramelessWindowHint), main_(main) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Effects"));
  setFixedSize(artwork::kPickerWidth, artwork::kPickerHeight);
  const qreal ratio = devicePixelRatioF();

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(rect());
  Image1->setPixmap(QPixmap::fromImage(artwork::PickerBackground(ratio)));
  new controls::TWindowDragger(Image1);

  controls::TPipButton** fields[] = {&PipButton1, &PipButton2, &PipButton3, &PipButton5,  &PipButton6,  &PipButton7,
                                     &PipButton8, &PipButton9, &PipButton10, &PipButton11, &PipButton12, &PipButton13};
  const char* names[] = {"PipButton1", "PipButton2", "PipButton3", "PipButton5",  "PipButton6",  "PipButton7",
                         "PipButton8", "PipButton9", "PipButton10", "PipButton11", "PipButton12", "PipButton13"};
  for (int tag = 0; tag < static_cast<int>(output::kEffectChoices.size()); ++tag) {
    auto* button = new controls::TPipButton(this);
    button->setObjectName(QLatin1String(names[tag]));
    button->setProperty("Tag", tag);
    const QString name = Text(output::kEffectChoices[static_cast<std::size_t>(tag)]);
    const QImage icon = tag < main_->ImageList1.size() ? main_->ImageList1[tag] : QImage();
    button->setPicture(artwork::EffectButtonStrip(icon, name, ratio));
    button->setGeometry(8, 36 + 40 * tag, 192, 40);
    button->setAccessibleName(name);
    button->setAccessibleDescription(QStringLiteral("Use this effect"));
    connect(button, &controls::TPipButton::OnClick, this, [this, button] { PipButton1Click(button); });
    *fields[tag] = button;
    EffectButtons.push_back(button);
  }

  controls::ButtonArt close;
  close.size = QSize(56, 22);
  close.glyph = controls::Glyph::Close;
  close.kind = controls::ButtonKind::FlatDanger;
  close.background = controls::look::kTitleBand;
  PipButton4 = new controls::TPipButton(this);
  PipButton4->setObjectName(QStringLiteral("PipButton4"));
  PipButton4->setPicture(controls::MakeButtonStrip(close, ratio));
  PipButton4->setGeometry(149, 1, 56, 22);
  PipButton4->setAccessibleName(QStringLiteral("Close"));
  connect(PipButton4, &controls::TPipButton::OnClick, this, &TForm3::PipButton4Click);

  SlideTimer = new QTimer(this);
  SlideTimer->setObjectName(QStringLiteral("SlideTimer"));
  SlideTimer->setInterval(kSlideIntervalMs);
  connect(SlideTimer, &QTimer::timeout, this, &TForm3::SlideStep);

  setMask(controls::RoundedOutline(rect()));
  main_->State.PickerDocked = false;
  // The main window asks for the picker and says where a docked picker goes when it moves.
  connect(main_, &TForm1::EffectsRequested, this, &TForm3::ShowAndSlideOut);
  connect(main_, &TForm1::DockedPickerMoved, this, [this](QPoint at) { move(at); });
}

bool TForm3::Placeable() const {
  if (placeableOverride_ >= 0) return placeableOverride_ == 1;
  return PlatformPlacesWindows(QGuiApplication::platformName());
}

void TForm3::ShowAndSlideOut() {
  if (!Placeable()) {
    // The window system puts the panel where it likes; it opens whole and stays undocked.
    setMask(controls::RoundedOutline(rect()));
    move(DockedPickerPos(main_->pos(), main_->width()));
    show();
    raise();
    return;
  }
  main_->State.PickerDocked = false;
  slide_ = Slide::Out;
  column_ = width();
  // The first step's region is set before the window appears: an empty region would mean
  // no region at all, and the whole panel would flash up for a moment.
  SlideStep();
  show();
  raise();
  if (Sliding()) SlideTimer->start();
}

void TForm3::SlideStep() {
  switch (slide_) {
    case Slide::Out:
      column_ = std::max(column_ - kSlideStep, 0);
      ShowColumn(column_);
      if (column_ == 0) EndSlide();
      break;
    case Slide::In:
      column_ = std::min(column_ + kSlideStep, width());
      if (column_ < width()) {
        ShowColumn(column_);
      } else {
        EndSlide();
      }
      break;
    case Slide::None:
      SlideTimer->stop();
      break;
  }
}

void TForm3::ShowColumn(int column) {
  setMask(controls::RoundedOutline(QRect(column, 0, width() - column, height())));
  const QPoint docked = DockedPickerPos(main_->pos(), main_->width());
  move(docked.x() - column, docked.y());
}

void TForm3::SlideIn(std::function<void()> afterwards) {
  if (!Placeable()) {
    afterwards();
    return;
  }
  main_->State.PickerDocked = false;
  slide_ = Slide::In;
  afterSlideIn_ = std::move(afterwards);
  column_ = 0;
  ShowColumn(column_);
  SlideTimer->start();
}

void TForm3::EndSlide() {
  SlideTimer->stop();
  const Slide ended = slide_;
  slide_ = Slide::None;
  main_->State.PickerDocked = true;
  if (ended == Slide::In && afterSlideIn_) {
    std::function<void()> afterwards = std::move(afterSlideIn_);
    afterSlideIn_ = nullptr;
    afterwards();
  }
}

void TForm3::PipButton1Click(controls::TPipButton* sender) {
  if (Sliding() || !sender) return;
  const int tag = sender->property("Tag").toInt();
  if (const auto* effect = output::RowAt(output::kEffectChoices, tag)) {
    main_->State.SelectedEffect = Text(*effect);
    main_->Label11->setText(main_->State.SelectedEffect);
  }
  if (tag >= 0 && tag < main_->ImageList1.size()) {
    main_->effects_Image->setPixmap(QPixmap::fromImage(main_->ImageList1[tag]));
  }
  SlideIn([this] {
    RedrawPreview();
    close();
  });
}

void TForm3::PipButton4Click() {
  if (Sliding()) return;
  SlideIn([this] { close(); });
}

void TForm3::RedrawPreview() {
  // The main window may have closed while the panel slid in: its decoder is gone then.
  PreviewSource* source = main_->Player.Source();
  // Nor while a read of the decoder waits: its picture is being replaced.
  if (!source || main_->Player.InsideDecoderCall()) return;
  // Only a fresh copy is drawn: the preview picture already carries the previous effect.
  if (!source->CopyFrameTo(main_->Player.PreviewBitmap) || main_->Player.PreviewBitmap.empty()) return;
  main_->DrawPreview(main_->Player.PreviewBitmap);
}

void TForm3::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!main_->State.PickerDocked) return;
  // The flag is cleared around the move so the main window's own move handler, which
  // mirrors this one, does not move the picker back.
  main_->State.PickerDocked = false;
  main_->move(MainPosForPicker(pos(), main_->width()));
  main_->State.PickerDocked = true;
}

void TForm3::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    PipButton4->Click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm3::closeEvent(QCloseEvent* event) {
  main_->PipButton1->setEnabled(true);
  event->accept();
}

}  // namespace app
