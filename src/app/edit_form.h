// The Edit window: crop, speed, reverse / ping-pong and a caption, chosen before a conversion.
// Its choices fill the conversion's plan through the plan's checked setters and are kept in
// section "Edit" of Setup.ini.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <optional>

#include "output/conversion_plan.h"
#include "output/crop.h"
#include "output/frame_list.h"

namespace app {

class TForm1;

// What the Edit window holds. Crop is in the clip's shown pixels; caption times are clip
// seconds, CaptionTo 0 meaning to the end of the clip.
struct EditChoices {
  std::optional<output::CropRect> Crop;
  output::CropProportion Proportion = output::CropProportion::Free;
  double Speed = 1;
  bool Reverse = false;
  bool PingPong = false;
  QString CaptionText;  // lines separated by '\n'; empty for no caption
  int CaptionSize = 32;
  QColor CaptionColour = QColor(255, 255, 255);
  bool CaptionTop = false;
  double CaptionFrom = 0;
  double CaptionTo = 0;
  friend bool operator==(const EditChoices&, const EditChoices&) = default;
};

// Whether `choices` change the output at all (no crop, x1, forwards, no caption do not).
bool HasEdits(const EditChoices& choices);

// Gives `choices` to `plan` through its checked setters; the first refusal is returned (and
// the plan may hold the choices before it). With a crop, the output is the crop at the scale
// the size fields give the whole picture (picWidth of the clip's width), in the crop's
// proportion; without one the output is picWidth x picHeight.
output::PlanError ApplyEdits(const EditChoices& choices, output::ConversionPlan& plan, int picWidth, int picHeight);

// The choices kept in section "Edit" of the INI file at `iniPath` (defaults for a missing file
// or key, or a value out of range). The crop is kept only as its proportion: a rectangle
// belongs to one clip.
EditChoices ReadEditSettings(const QString& iniPath);
// Writes the choices, keeping the file's other sections; false when it cannot be written.
bool WriteEditSettings(const QString& iniPath, const EditChoices& choices);

class TEditForm : public QDialog {
  Q_OBJECT

 public:
  // Created hidden, a child of `main`, whose clip and conversion it reads.
  explicit TEditForm(TForm1* main);

  QCheckBox* CropBox;        // "Crop"
  QSpinBox* CropX;
  QSpinBox* CropY;
  QSpinBox* CropW;
  QSpinBox* CropH;
  QComboBox* ProportionList; // "Free", "1:1", "4:5", "16:9", "9:16"
  QPushButton* AutoButton;   // "Auto"
  QDoubleSpinBox* SpeedField;
  QCheckBox* ReverseBox;
  QCheckBox* PingPongBox;
  QPlainTextEdit* CaptionText;
  QSpinBox* CaptionSize;
  QPushButton* ColourButton;
  QComboBox* PositionList;   // "Bottom", "Top"
  QDoubleSpinBox* CaptionFrom;
  QDoubleSpinBox* CaptionTo;
  QPushButton* OkButton;
  QPushButton* CancelButton;

  // The choices taken with OK (or read from Setup.ini).
  const EditChoices& Choices() const { return choices_; }
  void SetChoices(const EditChoices& choices) { choices_ = choices; }
  // The choices for the clip now loaded: a crop made for a clip of another size is left out.
  EditChoices ClipChoices() const;
  // The fields show the held choices for the clip now loaded (a crop that does not fit it is
  // dropped).
  void ShowChoices();
  // What the fields say now.
  EditChoices FieldChoices() const;
  // OK: the fields' choices are tried on a copy of the plan; a refusal shows its text and the
  // window stays; else they are taken, written to Setup.ini and the window closes.
  void OkClick();
  // "Auto": the black bars of the stretch become the crop.
  void AutoClick();
  // A proportion was picked: the largest such rectangle around the crop's middle (around the
  // picture's while no crop is set); "Free" keeps the rectangle.
  void ProportionChange();
  // The colour button: Qt's colour dialog through the dialog hooks.
  void ColourClick();
  QString IniPath() const;
  // The look the preview draws with while a crop or caption is chosen, as the conversion
  // would write the picture (crop, output size, filter, effect, caption); nullopt without
  // one, or when the plan refuses the choices. Worked out again only when what it depends on
  // changed.
  std::optional<output::FrameLook> PreviewLook();

 private:
  struct LookKey {
    EditChoices choices;
    int width = 0;
    int height = 0;
    int filter = 0;
    QString effect;
    output::ClipFacts facts;
    bool operator==(const LookKey& other) const {
      return choices == other.choices && width == other.width && height == other.height && filter == other.filter &&
             effect == other.effect && facts.width == other.facts.width && facts.height == other.facts.height &&
             facts.duration == other.facts.duration;
    }
  };
  void ShowColour();
  void RedrawPreview();
  std::optional<LookKey> lookKey_;
  std::optional<output::FrameLook> look_;
  TForm1* main_;
  EditChoices choices_;
  QColor colour_;
  int fillDepth_ = 0;
};

}  // namespace app
