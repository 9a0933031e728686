// What the main window shows of the preview: the display with the selected effect and the seek bar.
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include <QComboBox>
#include <QSpinBox>

#include "app/artwork.h"
#include "app/choice_lists.h"
#include "app/main_form.h"
#include "app/edit_form.h"
#include "controls/paint_box.h"
#include "effects/effect_filters.h"
#include "output/choices.h"
#include "output/picture_ops.h"
#include "platform/qt/qt_picture.h"

namespace app {

void TForm1::DrawPreview(const platform::Picture& frame) {
  if (displayPicture_.width() != display->width() || displayPicture_.height() != display->height()) {
    displayPicture_ = platform::Picture(display->width(), display->height(), 32);
  }
  const std::string effect = State.SelectedEffect.toStdString();
  const output::FrameLook look{pic_width->value(), pic_height->value(),
                               Selected(output::kResizeFilterChoices, ComboBox1->currentIndex(), output::ResizeFilter::Sharpen),
                               effect};
  platform::Picture shown;
  try {
    if (const std::optional<output::FrameLook> edited = EditForm ? EditForm->PreviewLook() : std::nullopt) {
      // With a crop or caption chosen: the picture as the conversion writes it at this time.
      shown = output::PrepareFrame(frame, *edited, Player.CurrentPosition());
    } else if (PreviewAtOutputSize(frame, look, display->size())) {
      // The picture the output makes of this frame (its size, filter and effect), fitted.
      shown = output::PrepareFrame(frame, look);
    }
  } catch (const std::exception&) {
    shown = platform::Picture();
  }
  if (!shown.empty()) {
    effects::DrawFrameWithEffect(displayPicture_, shown, "None");
  } else {
    // An output size the preview does not make (none, or far larger than the frame): the
    // same effect on the fitted frame.
    shown = frame;
    effects::DrawFrameWithEffect(displayPicture_, shown, effect);
  }
  display->setPixmap(QPixmap::fromImage(platform::AsQImage(displayPicture_).copy()));
}

bool PreviewAtOutputSize(const platform::Picture& frame, const output::FrameLook& look, QSize display) {
  if (frame.empty() || look.Width <= 0 || look.Height <= 0) return false;
  // Making a picture larger than both the frame and the display would only cost time: what
  // it adds is lost again when it is fitted into the display.
  const std::int64_t pixels = static_cast<std::int64_t>(look.Width) * look.Height;
  const std::int64_t limit = std::max(static_cast<std::int64_t>(frame.width()) * frame.height(),
                                      static_cast<std::int64_t>(display.width()) * display.height());
  return pixels <= limit;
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
