// The output window's estimate of the animated GIF's file size.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cmath>

#include "app/run_form.h"

namespace app {

QString AboutSizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kKibi = 1024;
  if (bytes < kKibi) return QStringLiteral("about %1 bytes").arg(bytes);
  const std::uint64_t kibibytes = (bytes + kKibi / 2) / kKibi;
  if (kibibytes < kKibi) return QStringLiteral("about %1 KiB").arg(kibibytes);
  // One decimal; a value that rounds up to 1024 of a unit is shown in the next one.
  double value = static_cast<double>(bytes) / static_cast<double>(kKibi * kKibi);
  if (std::round(value * 10) < 1024 * 10) return QStringLiteral("about %1 MiB").arg(value, 0, 'f', 1);
  value /= static_cast<double>(kKibi);
  return QStringLiteral("about %1 GiB").arg(value, 0, 'f', 1);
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
