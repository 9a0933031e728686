// The convert command of the main window and the two windows it opens.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "app/choice_lists.h"
#include "app/dialogs.h"
#include "app/main_form.h"
#include "app/edit_form.h"
#include "app/run_form.h"
#include "app/wait_form.h"
#include "controls/paint_box.h"
#include "controls/pip_button.h"
#include "platform/timing.h"

namespace app {

void TForm1::CreateConversionWindows() {
  RUN_FORM = new TRUN_FORM(Conversion, State, this);
  Form_wait = new TForm_wait(this);
  Form_wait->Extraction = [this](output::ConversionEvents& events, std::atomic<bool>&) { RunExtraction(events); };
  Form_wait->OnCancel = [this] { Conversion.RequestStop(); };
  connect(RUN_FORM, &TRUN_FORM::OutputNamed, this, [this](const QString& path) {
    State.LastOutputPath = path;
    PipButton3->setEnabled(true);
  });
  // A read the player waits for also ends when the work that reads is asked to stop: a load
  // by Esc, an extraction by Cancel, a run by Stop.
  Player.OtherWorkStopped = [this] {
    const output::GenerationState& run = Conversion.State();
    return (Loading() && State.EscapeHeld) || (Form_wait->Running() && Form_wait->ExtractCancel) ||
           (run.GenerationRunning && run.GenerationCancel);
  };
  connect(RUN_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::RUN_BUTTONClick);
  connect(CAP_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::CAP_BUTTONClick);
}

void TForm1::RUN_BUTTONClick() {
  if (Player.InsideDecoderCall()) return;  // the decoder is busy with a read that waits
  if (Player.Closed() || !Conversion.HasVideo()) {
    Dialogs().ShowNotice(this, QString::fromStdString(output::NoVideoStreamText()));
    return;
  }
  if (path->text().isEmpty() || IPS->value() == 0) return;
  // A playing preview pauses first: the decoder is about to be driven by the extraction.
  if (!State.PlaybackStopped) PAUSE_BUTTONClick();
  if (!PlanMainSettings()) return;

  QApplication::setOverrideCursor(Qt::WaitCursor);
  ShowStretchStart();
  QApplication::restoreOverrideCursor();

  // Only an explicit OK opens the output window: Cancel, the close box, Esc, or a window
  // that could not run, all leave the main window as it was.
  // Afterwards (and after a cancelled extraction, which moved the decoder) the preview shows
  // the stretch's first frame again, so play, step and capture act on the frame on display.
  if (Dialogs().ExecModal(Form_wait) != QDialog::Accepted) {
    if (!Player.Closed()) ShowStretchStart();
    return;
  }
  RUN_FORM->move(x() + 160, y() - 50);
  Dialogs().ExecModal(RUN_FORM);
  Conversion.ReleaseKeptFrames();
  if (!Player.Closed()) ShowStretchStart();
}

bool TForm1::PlanMainSettings() {
  output::ConversionPlan& plan = Conversion.Plan();
  if (RadioButton1->isChecked()) plan.SetGeneralLayout();
  const output::PlanError errors[] = {
      plan.SetRange(State.RangeStart, State.RangeEnd),
      plan.SetImagesPerSecond(IPS->value()),
      plan.SetSize(pic_width->value(), pic_height->value()),
      plan.SetFilter(Selected(output::kResizeFilterChoices, ComboBox1->currentIndex(), output::ResizeFilter::Sharpen)),
      plan.SetEffect(State.SelectedEffect.toStdString()),
      RadioButton2->isChecked() ? plan.SetTvWall(row_info->value(), col_info->value(), space_info->value())
                                : output::PlanError::None,
      ApplyEdits(EditForm->ClipChoices(), plan, pic_width->value(), pic_height->value()),
  };
  for (const output::PlanError error : errors) {
    if (error == output::PlanError::None) continue;
    Dialogs().ShowNotice(this, QString::fromStdString(output::PlanErrorText(error)));
    return false;
  }
  return true;
}

void TForm1::RunExtraction(output::ConversionEvents& events) {
  RUN_FORM->Timer2->stop();
  const output::ExtractionResult result = Conversion.Extract(events);
  State.RangeSeconds = result.Plan.RangeSeconds;
  State.RangeFrameCount = result.Plan.RangeFrameCount;
  RUN_FORM->PrepareStrip(result.Counters);
}

void TForm1::ShowStretchStart() {
  Player.SeekAndShow(State.RangeStart);
  if (Player.Closed()) return;
  State.PreviewFrame = platform::RoundHalfEven(static_cast<double>(State.RangeStart) / 1'000'000.0 * State.ClipFrameRate);
  RepaintSeekBar();
  WriteStartFields(State.RangeStart);
}

}  // namespace app
