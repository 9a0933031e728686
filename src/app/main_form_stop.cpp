// Stopping the decoder while a read waits for data (a pipe whose writer sends nothing yet):
// window messages keep running from inside the read, so Stop, Cancel, Esc and the close box
// are heard, and the read ends once they ask for it.
#include <QCoreApplication>
#include <QTimer>

#include "app/main_form.h"
#include "app/run_form.h"
#include "app/wait_form.h"

namespace app {
namespace {

constexpr std::chrono::milliseconds kPumpInterval{100};

}  // namespace

void TForm1::InstallDecoderStopCheck() {
  if (FAVProbe) FAVProbe->SetStopCheck([this] { return DecoderStopCheck(); });
}

bool TForm1::DecoderStopCheck() {
  const auto now = std::chrono::steady_clock::now();
  if (!Closed() && now - lastDecoderPump_ >= kPumpInterval) {
    lastDecoderPump_ = now;
    ++decoderPumpDepth_;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --decoderPumpDepth_;
    lastDecoderPump_ = std::chrono::steady_clock::now();
  }
  if (Closed()) return true;
  if (playLoopDepth_ > 0 && PlaybackStopped) return true;
  if (seekDepth_ > 0 && (EscapeHeld || stopPresses_ != seekStopMark_)) return true;
  if (loading_ && EscapeHeld) return true;
  if (Form_wait && Form_wait->Running() && Form_wait->ExtractCancel) return true;
  if (RUN_FORM && RUN_FORM->Generation.GenerationRunning && RUN_FORM->Generation.GenerationCancel) return true;
  return false;
}

void TForm1::ReleaseDecoder() {
  if (!InsideDecoderCall()) {
    FAVProbe.reset();
    closedDecoder_.reset();
    return;
  }
  // The close box was pressed while messages ran from inside one of the decoder's calls:
  // that call is still on the stack, so the decoder lives on until it has returned. Without
  // FAVProbe every loop ends at its next check.
  if (FAVProbe) closedDecoder_ = std::move(FAVProbe);
  QTimer::singleShot(0, this, [this] { ReleaseDecoder(); });
}

}  // namespace app
