// The convert command of the main window and the two windows it opens.
#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>

#include "app/conversion_engine.h"
#include "app/dialogs.h"
#include "app/main_form.h"
#include "app/probe_frame_source.h"
#include "app/run_form.h"
#include "app/wait_form.h"
#include "controls/paint_box.h"
#include "controls/pip_button.h"
#include "platform/timing.h"

namespace app {

void TForm1::CreateConversionWindows() {
  RUN_FORM = new TRUN_FORM(this, this);
  Form_wait = new TForm_wait(this);
  Form_wait->Extraction = [this](output::ExtractionCallbacks& callbacks, std::atomic<bool>& cancel) {
    RunExtraction(callbacks, cancel);
  };
  // A read the player waits for also ends when the work that reads is asked to stop: a load
  // by Esc, an extraction by Cancel, a run by Stop.
  Player.OtherWorkStopped = [this] {
    return (Loading() && State.EscapeHeld) || (Form_wait->Running() && Form_wait->ExtractCancel) ||
           (RUN_FORM->Generation.GenerationRunning && RUN_FORM->Generation.GenerationCancel);
  };
  connect(RUN_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::RUN_BUTTONClick);
  connect(CAP_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::CAP_BUTTONClick);
}

void TForm1::RUN_BUTTONClick() {
  if (Player.InsideDecoderCall()) return;  // the decoder is busy with a read that waits
  if (!Player.FAVProbe || Player.FAVProbe->VideoStreamCount() <= 0) {
    Dialogs().ShowNotice(this, QStringLiteral("Please input video file."));
    return;
  }
  if (path->text().isEmpty() || IPS->value() == 0) return;
  // A playing preview pauses first: the decoder is about to be driven by the extraction.
  if (!State.PlaybackStopped) PAUSE_BUTTONClick();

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
  output::ReleasePrepared(State.FrameList);
  if (!Player.Closed()) ShowStretchStart();
}

void TForm1::RunExtraction(output::ExtractionCallbacks& callbacks, std::atomic<bool>& extractCancel) {
  output::ExtractionSettings settings;
  settings.RangeStart = State.RangeStart;
  settings.RangeEnd = State.RangeEnd;
  settings.ClipFrameRate = std::max(State.ClipFrameRate, 1);
  settings.FrameRate = ExactFrameRate();
  settings.IPS = IPS->value();
  settings.StripHeight = output::kDefaultStripHeight;
  // The frames that may be written keep their output picture (within the engine's memory
  // budget), so a run from the output window need not decode the stretch again.
  settings.KeepFrames = true;
  settings.Look = output::LookOf(RUN_FORM->CollectSettings());
  RUN_FORM->Timer2->stop();
  ProbeFrameSource source(Player.FAVProbe);
  const output::ExtractionResult result = ExtractStretch(source, settings, State.FrameList, callbacks, extractCancel);
  State.RangeSeconds = result.Plan.RangeSeconds;
  State.RangeFrameCount = result.Plan.RangeFrameCount;
  RUN_FORM->PrepareStrip(result.Counters);
}

double TForm1::ExactFrameRate() {
  if (!Player.FAVProbe) return 0;
  video::TVideoStreamInfo stream;
  if (!Player.FAVProbe->GetVideoStreamInfo(stream) || stream.FrameRateNum <= 0 || stream.FrameRateDen <= 0) return 0;
  return static_cast<double>(stream.FrameRateNum) / stream.FrameRateDen;
}

void TForm1::ShowStretchStart() {
  Player.SeekAndShow(State.RangeStart);
  if (Player.Closed()) return;
  State.PreviewFrame = platform::RoundHalfEven(static_cast<double>(State.RangeStart) / 1'000'000.0 * State.ClipFrameRate);
  RepaintSeekBar();
  WriteStartFields(State.RangeStart);
}

}  // namespace app
