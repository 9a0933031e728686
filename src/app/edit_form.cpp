/*
 * Holds the Edit window's crop, timing and caption choices and applies them to a conversion plan.
 * ReadEditSettings and WriteEditSettings store the choices as strings in one INI group. HasEdits
 * tells whether any choice changes the output, and ApplyEdits sets crop, size, speed, direction
 * and captions on a plan, in that order. TEditForm keeps the accepted choices in choices_:
 * ShowChoices copies them into the widgets, FieldChoices reads them back, and OkClick tries them
 * on a local plan before keeping and saving them. PreviewLook builds the main preview's look from
 * the kept choices and caches it per LookKey.
 */
#include "app/edit_form.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/choice_lists.h"
#include "app/dialogs.h"
#include "app/preview_source.h"
#include "app/main_form.h"
#include "output/choices.h"
#include "output/frame_edits.h"
#include "output/generation.h"
#include "overlay/caption.h"
#include "platform/qt/app_dir.h"
#include "platform/qt/settings_file.h"

namespace app {
namespace {

// The INI group that holds every key read and written below.
const QString kSection = QStringLiteral("Edit");

// The proportion list's rows in CropProportion order.
const char* const kProportionNames[] = {"Free", "1:1", "4:5", "16:9", "9:16"};
// Must equal the number of kProportionNames. It range-checks both the stored index and the list's
// index before either is cast to CropProportion.
constexpr int kProportionCount = 5;

// Rounds to the nearest microsecond: 1.5 s gives 1'500'000 and 0.0000004 s gives 0.
platform::Microseconds ToMicroseconds(double seconds) {
  return static_cast<platform::Microseconds>(std::llround(seconds * 1'000'000.0));
}

}  // namespace

// Proportion, caption size, colour, position and times alone do not count as edits: only a crop, a
// speed other than 1, reverse, ping-pong or a caption with visible text.
bool HasEdits(const EditChoices& choices) {
  return choices.Crop.has_value() || choices.Speed != 1 || choices.Reverse || choices.PingPong ||
         !choices.CaptionText.trimmed().isEmpty();
}

// Stops at the first failing step and returns its error, so later settings stay as they were on
// `plan`.
output::PlanError ApplyEdits(const EditChoices& choices, output::ConversionPlan& plan, int picWidth, int picHeight) {
  using output::PlanError;
  // Setting the crop makes the output size the crop's (or the clip's): the size the fields
  // give is set again afterwards.
  if (choices.Crop || plan.Crop()) {
    // When only the plan has a crop, the empty optional from `choices` is passed.
    if (const PlanError error = plan.SetCrop(choices.Crop); error != PlanError::None) return error;
  }
  // Without a crop, the typed width and height are both used.
  if (!choices.Crop) {
    if (const PlanError error = plan.SetSize(picWidth, picHeight); error != PlanError::None) return error;
  } else if (plan.Facts().width > 0) {
    const double scale = static_cast<double>(picWidth) / plan.Facts().width;
    // Keeps at least one pixel when a narrow crop rounds down to 0.
    const int width = std::max(1, static_cast<int>(std::lround(choices.Crop->Width * scale)));
    if (const PlanError error = plan.SetSize(width, std::nullopt); error != PlanError::None) return error;
  }
  if (const PlanError error = plan.SetSpeed(choices.Speed); error != PlanError::None) return error;
  plan.SetReverse(choices.Reverse);
  plan.SetPingPong(choices.PingPong);
  std::vector<overlay::Caption> captions;
  if (!choices.CaptionText.trimmed().isEmpty()) {
    overlay::Caption caption;
    caption.Text = choices.CaptionText.toStdString();
    caption.Size = choices.CaptionSize;
    // An invalid colour falls back to white.
    const QColor colour = choices.CaptionColour.isValid() ? choices.CaptionColour : QColor(255, 255, 255);
    caption.Colour = platform::Rgb{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                                   static_cast<std::uint8_t>(colour.blue())};
    caption.Placement = choices.CaptionTop ? overlay::CaptionPlacement::Top : overlay::CaptionPlacement::Bottom;
    // With To left at 0, a From of 2 s and a clip duration of 10 s give an end of 11 s.
    caption.From = ToMicroseconds(choices.CaptionFrom);
    // "To" 0 runs past the last picture the clip can have, whatever its container says.
    caption.To = choices.CaptionTo > 0 ? ToMicroseconds(choices.CaptionTo)
                                       : std::max<platform::Microseconds>(plan.Facts().duration, caption.From) +
                                             platform::kMicrosecondsPerSecond;
    captions.push_back(caption);
  }
  // Called even when the caption is blank, with an empty list.
  return plan.SetCaptions(std::move(captions));
}

// A missing file gives the default choices. Each key that is missing, unparsable or out of range
// also keeps its default, so one bad value spoils nothing else.
EditChoices ReadEditSettings(const QString& iniPath) {
  EditChoices choices;
  if (!QFileInfo(iniPath).isFile()) return choices;
  QSettings ini(iniPath, QSettings::IniFormat);
  ini.beginGroup(kSection);
  bool ok = false;
  // Values are read as strings and parsed, matching how WriteEditSettings stores them. `ok` is
  // reused for each parse.
  const int proportion = ini.value(QStringLiteral("CropProportion")).toString().toInt(&ok);
  if (ok && proportion >= 0 && proportion < kProportionCount) choices.Proportion = static_cast<output::CropProportion>(proportion);
  const double speed = ini.value(QStringLiteral("Speed")).toString().toDouble(&ok);
  if (ok && output::SpeedValid(speed)) choices.Speed = speed;
  // Only "1" turns these on; any other text reads as off.
  choices.Reverse = ini.value(QStringLiteral("Reverse")).toString() == QStringLiteral("1");
  choices.PingPong = ini.value(QStringLiteral("PingPong")).toString() == QStringLiteral("1");
  const QVariant text = ini.value(QStringLiteral("CaptionText"));
  // QSettings splits an unquoted value at commas; a hand-edited caption still reads back whole.
  choices.CaptionText = text.typeId() == QMetaType::QStringList ? text.toStringList().join(QLatin1Char(',')) : text.toString();
  const int size = ini.value(QStringLiteral("CaptionSize")).toString().toInt(&ok);
  if (ok && size >= overlay::kMinCaptionSize && size <= overlay::kMaxCaptionSize) choices.CaptionSize = size;
  // A name QColor cannot parse leaves the default colour.
  const QColor colour(ini.value(QStringLiteral("CaptionColour")).toString());
  if (colour.isValid()) choices.CaptionColour = colour;
  // Any value other than "top" means bottom.
  choices.CaptionTop = ini.value(QStringLiteral("CaptionPosition")).toString() == QStringLiteral("top");
  const double from = ini.value(QStringLiteral("CaptionFrom")).toString().toDouble(&ok);
  // Negative or unparsable times keep their defaults.
  if (ok && from >= 0) choices.CaptionFrom = from;
  const double to = ini.value(QStringLiteral("CaptionTo")).toString().toDouble(&ok);
  if (ok && to >= 0) choices.CaptionTo = to;
  return choices;
}

bool WriteEditSettings(const QString& iniPath, const EditChoices& choices) {
  QSettings ini(iniPath, QSettings::IniFormat);
  // An unwritable file fails at once, before any key is set.
  if (!ini.isWritable()) return false;
  ini.beginGroup(kSection);
  ini.setValue(QStringLiteral("CropProportion"), QString::number(static_cast<int>(choices.Proportion)));
  // Ten significant digits, so a speed such as 1.25 reads back exactly.
  ini.setValue(QStringLiteral("Speed"), QString::number(choices.Speed, 'g', 10));
  ini.setValue(QStringLiteral("Reverse"), choices.Reverse ? QStringLiteral("1") : QStringLiteral("0"));
  ini.setValue(QStringLiteral("PingPong"), choices.PingPong ? QStringLiteral("1") : QStringLiteral("0"));
  ini.setValue(QStringLiteral("CaptionText"), choices.CaptionText);
  ini.setValue(QStringLiteral("CaptionSize"), QString::number(choices.CaptionSize));
  ini.setValue(QStringLiteral("CaptionColour"), choices.CaptionColour.name());
  ini.setValue(QStringLiteral("CaptionPosition"), choices.CaptionTop ? QStringLiteral("top") : QStringLiteral("bottom"));
  ini.setValue(QStringLiteral("CaptionFrom"), QString::number(choices.CaptionFrom, 'g', 10));
  ini.setValue(QStringLiteral("CaptionTo"), QString::number(choices.CaptionTo, 'g', 10));
  ini.endGroup();
  // Writes now, so that status() reports this write's errors.
  ini.sync();
  return ini.status() == QSettings::NoError;
}

// The widgets are children of the form or its group boxes, so the form owns them. The window
// starts hidden, with no choices shown until ShowChoices runs.
TEditForm::TEditForm(TForm1* main) : QDialog(main), main_(main) {
  setObjectName(QStringLiteral("EditForm"));
  setWindowTitle(QStringLiteral("Edit"));
  auto* layout = new QVBoxLayout(this);

  auto* cropGroup = new QGroupBox(QStringLiteral("Crop (in the clip's pixels)"), this);
  auto* crop = new QGridLayout(cropGroup);
  CropBox = new QCheckBox(QStringLiteral("Crop"), cropGroup);
  crop->addWidget(CropBox, 0, 0);
  ProportionList = new QComboBox(cropGroup);
  for (const char* name : kProportionNames) ProportionList->addItem(QString::fromLatin1(name));
  crop->addWidget(ProportionList, 0, 1);
  AutoButton = new QPushButton(QStringLiteral("Auto"), cropGroup);
  crop->addWidget(AutoButton, 0, 2);
  // Puts each label at column*2 and its field just after it. The range starts at 0..kFieldMax;
  // ShowChoices narrows it to the clip.
  const auto spin = [&](const char* label, int row, int column) {
    auto* field = new QSpinBox(cropGroup);
    field->setRange(0, output::kFieldMax);
    crop->addWidget(new QLabel(QString::fromLatin1(label), cropGroup), row, column * 2);
    crop->addWidget(field, row, column * 2 + 1);
    return field;
  };
  CropX = spin("X:", 1, 0);
  CropY = spin("Y:", 1, 1);
  CropW = spin("W:", 2, 0);
  CropH = spin("H:", 2, 1);
  layout->addWidget(cropGroup);

  auto* timeGroup = new QGroupBox(QStringLiteral("Timing"), this);
  auto* timing = new QHBoxLayout(timeGroup);
  timing->addWidget(new QLabel(QStringLiteral("Speed: x"), timeGroup));
  SpeedField = new QDoubleSpinBox(timeGroup);
  SpeedField->setRange(output::kMinSpeed, output::kMaxSpeed);
  SpeedField->setSingleStep(0.25);
  SpeedField->setDecimals(2);
  timing->addWidget(SpeedField);
  ReverseBox = new QCheckBox(QStringLiteral("Reverse"), timeGroup);
  PingPongBox = new QCheckBox(QStringLiteral("Ping-pong"), timeGroup);
  timing->addWidget(ReverseBox);
  timing->addWidget(PingPongBox);
  layout->addWidget(timeGroup);

  auto* captionGroup = new QGroupBox(QStringLiteral("Caption"), this);
  auto* caption = new QFormLayout(captionGroup);
  CaptionText = new QPlainTextEdit(captionGroup);
  CaptionText->setFixedHeight(52);
  caption->addRow(QStringLiteral("Text:"), CaptionText);
  auto* look = new QHBoxLayout;
  CaptionSize = new QSpinBox(captionGroup);
  CaptionSize->setRange(overlay::kMinCaptionSize, overlay::kMaxCaptionSize);
  look->addWidget(CaptionSize);
  ColourButton = new QPushButton(QStringLiteral("Colour..."), captionGroup);
  look->addWidget(ColourButton);
  PositionList = new QComboBox(captionGroup);
  PositionList->addItems({QStringLiteral("Bottom"), QStringLiteral("Top")});
  look->addWidget(PositionList);
  caption->addRow(QStringLiteral("Size:"), look);
  auto* times = new QHBoxLayout;
  CaptionFrom = new QDoubleSpinBox(captionGroup);
  CaptionTo = new QDoubleSpinBox(captionGroup);
  // Times run from 0 to 1e6 seconds with two decimals.
  for (QDoubleSpinBox* field : {CaptionFrom, CaptionTo}) {
    field->setRange(0, 1e6);
    field->setDecimals(2);
    field->setSuffix(QStringLiteral(" s"));
  }
  // Shown at the minimum, 0, which ApplyEdits treats as running to the clip's end.
  CaptionTo->setSpecialValueText(QStringLiteral("end"));
  times->addWidget(CaptionFrom);
  times->addWidget(new QLabel(QStringLiteral("to"), captionGroup));
  times->addWidget(CaptionTo);
  caption->addRow(QStringLiteral("From:"), times);
  layout->addWidget(captionGroup);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  OkButton->setDefault(true);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);

  connect(OkButton, &QPushButton::clicked, this, &TEditForm::OkClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(AutoButton, &QPushButton::clicked, this, &TEditForm::AutoClick);
  connect(ColourButton, &QPushButton::clicked, this, &TEditForm::ColourClick);
  // fillDepth_ is above 0 while ShowChoices or AutoClick set the list themselves, so their changes
  // do not refit the crop fields.
  connect(ProportionList, &QComboBox::currentIndexChanged, this, [this] {
    if (fillDepth_ == 0) ProportionChange();
  });
  hide();
}

// The setup INI in the settings folder of the program's folder; read and written by OkClick.
QString TEditForm::IniPath() const {
  return platform::SetupIniPath(platform::SettingsDirOf(main_->State.AppDir));
}

// Shows colour_ as a 14 x 14 swatch on the Colour button.
void TEditForm::ShowColour() {
  QPixmap swatch(14, 14);
  swatch.fill(colour_);
  ColourButton->setIcon(QIcon(swatch));
}

// A copy of the kept choices with the crop dropped if it no longer fits the current clip's size.
// choices_ itself keeps the crop for a later clip.
EditChoices TEditForm::ClipChoices() const {
  EditChoices choices = choices_;
  if (choices.Crop && output::CheckCrop(*choices.Crop, main_->State.ClipWidth, main_->State.ClipHeight) != output::CropError::None)
    choices.Crop.reset();
  return choices;
}

// The depth guard around the whole fill keeps ProportionChange from running while the list is set.
void TEditForm::ShowChoices() {
  ++fillDepth_;
  const int width = std::max(0, main_->State.ClipWidth);
  const int height = std::max(0, main_->State.ClipHeight);
  // Maximums are set before the values, so a crop wider than the old maximum is not clamped. They
  // stay at least 1 while no clip gives a size.
  for (QSpinBox* field : {CropX, CropW}) field->setMaximum(std::max(1, width));
  for (QSpinBox* field : {CropY, CropH}) field->setMaximum(std::max(1, height));
  const std::optional<output::CropRect> crop = ClipChoices().Crop;
  // Without a crop, the fields show the whole picture and the Crop box is unchecked.
  const output::CropRect shown = crop.value_or(output::WholePicture(width, height));
  CropBox->setChecked(crop.has_value());
  CropX->setValue(shown.X);
  CropY->setValue(shown.Y);
  CropW->setValue(shown.Width);
  CropH->setValue(shown.Height);
  ProportionList->setCurrentIndex(static_cast<int>(choices_.Proportion));
  SpeedField->setValue(choices_.Speed);
  ReverseBox->setChecked(choices_.Reverse);
  PingPongBox->setChecked(choices_.PingPong);
  CaptionText->setPlainText(choices_.CaptionText);
  CaptionSize->setValue(choices_.CaptionSize);
  // colour_ carries the picked colour until OK copies it into choices_.
  colour_ = choices_.CaptionColour;
  ShowColour();
  PositionList->setCurrentIndex(choices_.CaptionTop ? 1 : 0);
  CaptionFrom->setValue(choices_.CaptionFrom);
  CaptionTo->setValue(choices_.CaptionTo);
  --fillDepth_;
}

// The crop is read only while the Crop box is checked, and the proportion index is clamped into
// the table.
EditChoices TEditForm::FieldChoices() const {
  EditChoices choices;
  if (CropBox->isChecked()) choices.Crop = output::CropRect{CropX->value(), CropY->value(), CropW->value(), CropH->value()};
  choices.Proportion = static_cast<output::CropProportion>(std::clamp(ProportionList->currentIndex(), 0, kProportionCount - 1));
  choices.Speed = SpeedField->value();
  choices.Reverse = ReverseBox->isChecked();
  choices.PingPong = PingPongBox->isChecked();
  choices.CaptionText = CaptionText->toPlainText();
  choices.CaptionSize = CaptionSize->value();
  choices.CaptionColour = colour_;
  choices.CaptionTop = PositionList->currentIndex() == 1;
  choices.CaptionFrom = CaptionFrom->value();
  choices.CaptionTo = CaptionTo->value();
  return choices;
}

void TEditForm::OkClick() {
  const EditChoices choices = FieldChoices();
  // With a clip open, the choices are first tried on a local plan built from the current one. An
  // error shows its text and leaves the window open with the fields as typed.
  if (!main_->Player.Closed()) {
    output::ConversionPlan trial = main_->Conversion.Plan();
    const output::PlanError error = ApplyEdits(choices, trial, main_->pic_width->value(), main_->pic_height->value());
    if (error != output::PlanError::None) {
      Dialogs().ShowNotice(this, QString::fromStdString(output::PlanErrorText(error)));
      return;
    }
  }
  choices_ = choices;
  // A failed save is only reported: the choices are still kept for this session and the window
  // closes.
  if (!WriteEditSettings(IniPath(), choices_))
    Dialogs().ShowNotice(this, QStringLiteral("The settings could not be saved to ") + IniPath() + QStringLiteral("."));
  accept();
  // Runs after accept, so the preview is redrawn once the window has closed.
  RedrawPreview();
}

void TEditForm::RedrawPreview() {
  // Nothing while no clip is open or a read of the decoder waits: its picture is being replaced.
  PreviewSource* source = main_->Player.Source();
  if (!source || main_->Player.InsideDecoderCall()) return;
  // Nothing is drawn when copying the current frame fails or gives an empty picture.
  if (!source->CopyFrameTo(main_->Player.PreviewBitmap) || main_->Player.PreviewBitmap.empty()) return;
  main_->DrawPreview(main_->Player.PreviewBitmap);
}

// Returns no look while no clip is open, or when there is neither a usable crop nor caption text.
// Otherwise it rebuilds only when the LookKey (choices, typed size, filter index, effect and clip
// facts) differs from the last one.
std::optional<output::FrameLook> TEditForm::PreviewLook() {
  const EditChoices choices = ClipChoices();
  if (main_->Player.Closed() || (!choices.Crop && choices.CaptionText.trimmed().isEmpty())) return std::nullopt;
  LookKey key{choices, main_->pic_width->value(), main_->pic_height->value(), main_->ComboBox1->currentIndex(),
              main_->State.SelectedEffect, main_->Conversion.Plan().Facts()};
  // A hit can return an empty look when the last build failed, so an unchanged failing setup is
  // not retried.
  if (lookKey_ && *lookKey_ == key) return look_;
  lookKey_ = key;
  look_.reset();
  output::ConversionPlan trial = main_->Conversion.Plan();
  trial.SetGeneralLayout();
  // The braced list evaluates its calls left to right, so ApplyEdits sees the size, filter and
  // effect already set. All four calls run even when an earlier one fails.
  const output::PlanError errors[] = {
      trial.SetSize(key.width, key.height),
      trial.SetFilter(Selected(output::kResizeFilterChoices, key.filter, output::ResizeFilter::Sharpen)),
      trial.SetEffect(key.effect.toStdString()),
      ApplyEdits(choices, trial, key.width, key.height),
  };
  for (const output::PlanError error : errors)
    if (error != output::PlanError::None) return std::nullopt;
  look_ = output::LookOf(trial.Generation());
  return look_;
}

void TEditForm::AutoClick() {
  // Nothing to measure while the player is closed.
  if (!!main_->Player.Closed()) return;
  // Detection runs on the plan made from the main window's settings, so it stops if they cannot be
  // planned.
  if (!main_->PlanMainSettings()) return;
  const std::optional<output::CropRect> found = main_->Conversion.DetectCrop();
  // Runs before the result is checked, so it happens whether or not a crop was found.
  main_->ShowStretchStart();
  if (!found) {
    Dialogs().ShowNotice(this, QStringLiteral("No picture of the stretch could be measured for Auto."));
    return;
  }
  // The found rectangle keeps no fixed proportion, so the list is set to Free. The guard stops
  // that change from refitting the rectangle just shown. The fields change, but choices_ only
  // changes on OK.
  ++fillDepth_;
  CropBox->setChecked(true);
  ProportionList->setCurrentIndex(0);
  CropX->setValue(found->X);
  CropY->setValue(found->Y);
  CropW->setValue(found->Width);
  CropH->setValue(found->Height);
  --fillDepth_;
}

// Fits a rectangle of the chosen proportion inside the whole picture, centred on the current crop.
// The picture is used instead when the Crop box is off or the crop does not fit the clip. With no
// clip size, nothing changes.
void TEditForm::ProportionChange() {
  const int width = main_->State.ClipWidth;
  const int height = main_->State.ClipHeight;
  if (width <= 0 || height <= 0) return;
  const auto proportion = static_cast<output::CropProportion>(std::clamp(ProportionList->currentIndex(), 0, kProportionCount - 1));
  // "Free" leaves the rectangle as it is.
  if (proportion == output::CropProportion::Free) return;
  const output::CropRect current{CropX->value(), CropY->value(), CropW->value(), CropH->value()};
  const bool usable = CropBox->isChecked() && output::CheckCrop(current, width, height) == output::CropError::None;
  const output::CropRect from = usable ? current : output::WholePicture(width, height);
  // The centre is in clip pixels: a crop at X 100 with width 401 gives 300.5.
  const output::CropRect fitted = output::FitProportion(proportion, output::WholePicture(width, height),
                                                        from.X + from.Width / 2.0, from.Y + from.Height / 2.0);
  // The fitted rectangle is a crop, so the Crop box is checked with it.
  CropBox->setChecked(true);
  CropX->setValue(fitted.X);
  CropY->setValue(fitted.Y);
  CropW->setValue(fitted.Width);
  CropH->setValue(fitted.Height);
}

void TEditForm::ColourClick() {
  const QColor picked = Dialogs().PickColor(this, colour_);
  // A cancelled dialog gives an invalid colour, which leaves colour_ and the swatch unchanged.
  if (!picked.isValid()) return;
  colour_ = picked;
  ShowColour();
}

}  // namespace app
