// The output window's estimate of the animated GIF's file size.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "app/run_form.h"

namespace app {

QString AboutSizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kKilo = 1024;
  constexpr std::uint64_t kMega = kKilo * kKilo;
  if (bytes < kKilo) return QStringLiteral("about %1 bytes").arg(bytes);
  if (bytes < kMega) {
    const std::uint64_t kilobytes = (bytes + kKilo / 2) / kKilo;
    if (kilobytes < kKilo) return QStringLiteral("about %1 KB").arg(kilobytes);
  }
  return QStringLiteral("about %1 MB").arg(static_cast<double>(bytes) / static_cast<double>(kMega), 0, 'f', 1);
}

void TRUN_FORM::ScheduleSizeEstimate() { SizeTimer->start(); }

void TRUN_FORM::UpdateSizeEstimate() {
  // A run drives the decoder and pumps events: the estimate waits until it is over.
  if (conversion_.State().GenerationRunning) {
    SizeTimer->start();
    return;
  }
  SizeEstimate.reset();
  gif_size->clear();
  gif_size->hide();
  anim_size->clear();
  anim_size->hide();
  // Only for the window on screen: once it is closed the main window owns the decoder again.
  if (!isVisible() || !conversion_.Attached()) return;
  if (PlanSettings(Edit1->text()) != output::PlanError::None) return;
  const bool animation = output::AnimationFormatOf(SelectedFormat()).has_value();
  const std::uint64_t bytes = animation ? conversion_.EstimateAnimationSize(Strip) : conversion_.EstimateGifSize(Strip);
  if (bytes == 0) return;
  SizeEstimate = bytes;
  QLabel* shown = animation ? anim_size : gif_size;
  shown->setText(AboutSizeText(bytes));
  shown->show();
}

}  // namespace app
