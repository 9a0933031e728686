// What the main window shows of the preview: the display with the selected effect and the seek bar.
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "app/artwork.h"
#include "app/main_form.h"
#include "app/edit_form.h"
#include "output/picture_ops.h"
#include "controls/paint_box.h"
#include "effects/effect_filters.h"
#include "platform/qt/qt_picture.h"

namespace app {

void TForm1::DrawPreview(platform::Picture& frame) {
  if (displayPicture_.width() != display->width() || displayPicture_.height() != display->height()) {
    displayPicture_ = platform::Picture(display->width(), display->height(), 32);
  }
  // With a crop or caption chosen, the picture is made as the conversion writes it and then
  // only fitted into the display.
  if (const std::optional<output::FrameLook> look = EditForm ? EditForm->PreviewLook() : std::nullopt) {
    try {
      platform::Picture written = output::PrepareFrame(frame, *look, Player.CurrentPosition());
      effects::DrawFrameWithEffect(displayPicture_, written, "None");
      frame = std::move(written);
      display->setPixmap(QPixmap::fromImage(platform::AsQImage(displayPicture_).copy()));
      return;
    } catch (const std::exception&) {
      // A frame the look cannot take (another size than the clip's) is shown as it is.
    }
  }
  effects::DrawFrameWithEffect(displayPicture_, frame, State.SelectedEffect.toStdString());
  display->setPixmap(QPixmap::fromImage(platform::AsQImage(displayPicture_).copy()));
}

void TForm1::RepaintSeekBar() {
  QImage bar = artwork::SeekBarEmpty();
  if (State.ClipFrameCount != 0) {
    // The filled part runs from column 6 to 6 + e, and never past the bar's own width
    // whatever PreviewFrame says.
    const double scaled = static_cast<double>(State.PreviewFrame) * (artwork::kSeekBarSpan / static_cast<double>(State.ClipFrameCount));
    const double lastColumn = std::clamp(scaled, -1.0, static_cast<double>(bar.width()));
    const std::int64_t e = platform::RoundHalfEven(lastColumn);
    if (e >= 0) {
      const int right = std::min<std::int64_t>(artwork::kSeekBarStart + e, bar.width() - 1);
      QPainter painter(&bar);
      const QImage column = artwork::SeekBarFilled();
      painter.drawImage(QRect(artwork::kSeekBarStart, 0, right - artwork::kSeekBarStart + 1, bar.height()), column);
    }
  }
  SeekBarBuffer = bar;
  PaintBox1->update();
}

}  // namespace app
