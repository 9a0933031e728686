// The output settings of the right-hand panel: the size with its kept proportion, the resize
// filter, pictures per second and the layout. The controls keep the values; the conversion,
// generation and capture read them when they run.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>

#include "app/main_form.h"
#include "app/range_math.h"
#include "platform/timing.h"

namespace app {
namespace {

// A key pressed in a size field shows "User-defined" in the size list. Only the shown item
// changes: the list's handler answers the user's picks (activated), not this.
class SizeKeyFilter : public QObject {
 public:
  SizeKeyFilter(QObject* parent, QComboBox* sizeList) : QObject(parent), sizeList_(sizeList) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    // Tab and Shift+Tab only move the focus on; they type nothing into the field.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab) sizeList_->setCurrentIndex(1);
    return false;
  }

 private:
  QComboBox* sizeList_;
};

// Width and height write each other; a write that leaves a value as it was raises no change,
// which ends the exchange after two or three writes. The depth bound only guards odd ratios.
constexpr int kMaxSizeWrites = 64;

}  // namespace

void TForm1::ConnectOutputSettings() {
  // With keyboard tracking on, typing "101" would already write the height at "1".
  pic_width->setKeyboardTracking(false);
  pic_height->setKeyboardTracking(false);
  auto* keys = new SizeKeyFilter(this, ComboBox2);
  for (QSpinBox* field : {pic_width, pic_height}) {
    field->installEventFilter(keys);
    if (auto* text = field->findChild<QLineEdit*>()) text->installEventFilter(keys);
  }
  connect(ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Change);
  connect(pic_width, &QSpinBox::valueChanged, this, &TForm1::pic_widthChange);
  connect(pic_height, &QSpinBox::valueChanged, this, &TForm1::pic_heightChange);
  connect(CheckBox5, &QCheckBox::clicked, this, &TForm1::CheckBox5Click);
  connect(IPS, &QDoubleSpinBox::valueChanged, this, &TForm1::TotalAbout);
  // The preview shows the frame as the output size and filter make it: it follows them once
  // the fields have settled (width and height write each other first).
  PreviewRedraw = new QTimer(this);
  PreviewRedraw->setObjectName(QStringLiteral("PreviewRedraw"));
  PreviewRedraw->setSingleShot(true);
  PreviewRedraw->setInterval(0);
  connect(PreviewRedraw, &QTimer::timeout, this, &TForm1::RedrawPreview);
  for (QSpinBox* field : {pic_width, pic_height})
    connect(field, &QSpinBox::valueChanged, PreviewRedraw, qOverload<>(&QTimer::start));
  connect(ComboBox1, &QComboBox::currentIndexChanged, PreviewRedraw, qOverload<>(&QTimer::start));
  for (QSpinBox* field : {row_info, col_info, space_info}) {
    connect(field, &QSpinBox::valueChanged, this, &TForm1::TvWallFieldChange);
  }
}

void TForm1::ComboBox2Change(int index) {
  // Both items reset the size to the clip's own; the two writes must not drive each other.
  State.ConstrainActive = false;
  pic_width->setValue(State.ClipWidth);
  pic_height->setValue(State.ClipHeight);
  if (index == 1) pic_width->setFocus();
  CheckBox5Click();
}

void TForm1::pic_widthChange() {
  if (!State.ConstrainActive || State.ProportionRatio == 0.0) return;
  WriteSizeField(pic_height, platform::RoundHalfEven(pic_width->value() / State.ProportionRatio));
}

void TForm1::pic_heightChange() {
  if (!State.ConstrainActive) return;
  // Before any video the ratio is 0, and a typed height writes a width of 0.
  WriteSizeField(pic_width, platform::RoundHalfEven(pic_height->value() * State.ProportionRatio));
}

void TForm1::WriteSizeField(QSpinBox* field, std::int64_t value) {
  if (sizeWriteDepth_ >= kMaxSizeWrites) return;
  ++sizeWriteDepth_;
  field->setValue(static_cast<int>(std::clamp<std::int64_t>(value, field->minimum(), field->maximum())));
  --sizeWriteDepth_;
}

void TForm1::CheckBox5Click() {
  if (CheckBox5->isChecked()) {
    State.ConstrainActive = true;
    if (pic_height->value() != 0) {
      State.ProportionRatio = static_cast<double>(pic_width->value()) / pic_height->value();
      CheckBox5->setText(range::ConstrainCaption(true, State.ProportionRatio));
    }
  } else {
    State.ConstrainActive = false;
    CheckBox5->setText(range::ConstrainCaption(false, 0.0));
  }
}

void TForm1::TvWallFieldChange() { RadioButton2->setChecked(true); }

void TForm1::RedrawPreview() {
  // Only the picture on display is drawn again: nothing while no clip shows one.
  if (State.ClipFrameCount == 0 || Player.Closed() || Player.PreviewBitmap.empty() || display->pixmap().isNull()) return;
  DrawPreview(Player.PreviewBitmap);
}

}  // namespace app
