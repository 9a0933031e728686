// Frame capture: the frame the preview holds, at the output size with the effect, saved as a picture.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>

#include "app/choice_lists.h"
#include "app/dialogs.h"
#include "app/main_form.h"
#include "app/run_form.h"
#include "effects/effect_filters.h"
#include "output/capture_writer.h"
#include "output/output_naming.h"
#include "output/picture_ops.h"
#include "platform/timing.h"

namespace app {
namespace {

// The save dialog's filter list in Qt's form, and the entry names in order.
QString CaptureFilters() {
  // Each entry reads "Name (*.ext)", one per kCaptureFilters element and in the same order, so
  // FilterIndex can map a picked entry back to its index.
  QStringList entries;
  for (const output::CaptureFilter& filter : output::kCaptureFilters)
    entries << QStringLiteral("%1 (*.%2)").arg(QString::fromUtf8(filter.Name), QString::fromUtf8(filter.Extension));
  return entries.join(QStringLiteral(";;"));
}

// Maps a picked entry back to its index in kCaptureFilters. The entry must equal a filter's name
// or start with that name plus " (". The result is -1 when no filter matches.
int FilterIndex(const QString& entry) {
  for (std::size_t i = 0; i < output::kCaptureFilters.size(); ++i) {
    const QString name = QString::fromUtf8(output::kCaptureFilters[i].Name);
    if (entry == name || entry.startsWith(name + QStringLiteral(" ("))) return static_cast<int>(i);
  }
  return -1;
}

QString DefaultFilterEntry() {
  // Built in the same form as CaptureFilters, so it equals one of the dialog's entries exactly.
  const output::CaptureFilter& filter = output::kCaptureFilters[output::kDefaultCaptureFilter];
  return QStringLiteral("%1 (*.%2)").arg(QString::fromUtf8(filter.Name), QString::fromUtf8(filter.Extension));
}

}  // namespace

void TForm1::CAP_BUTTONClick() {
  if (Player.InsideDecoderCall()) return;  // the decoder is busy with a read that waits
  if (!Player.FAVProbe || !Player.FAVProbe->PictureReady()) {
    // With no probe at all, the notice ends after its prefix.
    const QString reason = Player.FAVProbe ? QString::fromStdString(Player.FAVProbe->LastError()) : QString();
    Dialogs().ShowNotice(this, QStringLiteral("***ReadFrame failed: ") + reason);
    return;
  }
  const int width = static_cast<int>(platform::RoundHalfEven(pic_width->value()));
  const int height = static_cast<int>(platform::RoundHalfEven(pic_height->value()));
  // Checked before the frame is copied, so an empty output size costs no decoding.
  if (width <= 0 || height <= 0) {
    Dialogs().ShowNotice(this, QStringLiteral("Nothing was captured: the output size is %1 x %2.").arg(width).arg(height));
    return;
  }

  platform::Picture picture;
  try {
    platform::Picture frame;
    // The copy is asked for at 32 bits, and ToDepth24 then brings it to 24 bits before resizing.
    Player.FAVProbe->SetOutputBits(32);
    if (!Player.FAVProbe->CopyFrameTo(frame) || frame.empty()) {
      Dialogs().ShowNotice(this, QStringLiteral("***ReadFrame failed: ") + QString::fromStdString(Player.FAVProbe->LastError()));
      return;
    }
    picture = output::ToDepth24(frame);
    // The 32-bit copy is dropped here, so it is not held while the resize and effect run.
    frame = platform::Picture();
    picture = output::ResizePicture(
        picture, width, height,
        Selected(output::kResizeFilterChoices, ComboBox1->currentIndex(), output::ResizeFilter::Sharpen));
    QCoreApplication::processEvents();
    effects::ApplyEffectInPlace(picture, State.SelectedEffect.toStdString());
  } catch (const std::exception& error) {
    Dialogs().ShowNotice(this, QStringLiteral("The frame could not be captured: ") + QString::fromUtf8(error.what()));
    return;
  }
  // Assigned only after every step succeeded, so a failed capture leaves the previous picture in
  // save_image.
  save_image = picture;

  if (CaptureFilter.isEmpty()) CaptureFilter = DefaultFilterEntry();
  QString folder = CaptureFolder;
  // With no folder from an earlier save, the dialog starts in the video's folder when path names
  // an existing file by absolute path, else in the home folder.
  if (folder.isEmpty()) {
    const QFileInfo video(path->text());
    folder = video.isAbsolute() && video.isFile() ? video.absolutePath() : QDir::homePath();
  }
  QString chosenEntry = CaptureFilter;
  // chosenEntry goes in as the preselected entry and comes back as the one picked.
  QString name = Dialogs().SaveFileName(this, QStringLiteral("Save Picture"), folder, CaptureFilters(), &chosenEntry);
  QCoreApplication::processEvents();
  // An empty name means the dialog was cancelled: the remembered entry and folder stay as they
  // were.
  if (name.isEmpty()) return;
  const int chosen = FilterIndex(chosenEntry);
  CaptureFilter = chosenEntry;
  // The default suffix follows the chosen entry.
  name = QString::fromStdString(output::WithCaptureExtension(name.toStdString(), chosen));
  // The folder of the final name, suffix included, is where the next capture's dialog opens.
  CaptureFolder = QFileInfo(name).absolutePath();

  if (QFileInfo::exists(name)) {
    bool cut = false;
    const QString question = QString::fromStdString(output::OverwriteQuestion(name.toStdString(), &cut));
    const MessageAnswer answer =
        Dialogs().ShowSure(this, MessageMode::OkCancel, question, cut ? QFileInfo(name).fileName() : QString());
    QCoreApplication::processEvents();
    // Only OK replaces the file; Cancel, the close button and Esc keep it.
    if (answer != MessageAnswer::Ok) return;
  }

  const std::optional<output::CaptureFormat> format = output::CaptureFormatFor(name.toStdString(), chosen);
  // No writable format for this name and entry: the notice names the suffix, and nothing is
  // written.
  if (!format) {
    Dialogs().ShowNotice(this, QStringLiteral("The picture was not saved: \"%1\" is not a picture type that can be written.")
                               .arg(QFileInfo(name).suffix()));
    return;
  }
  try {
    // Still options come from RUN_FORM when it exists, defaults otherwise. A failed write is only
    // reported, and save_image keeps the picture.
    output::WriteCapture(save_image, name.toStdString(), *format,
                         RUN_FORM ? RUN_FORM->StillOptions() : output::StillImageOptions{});
  } catch (const std::exception& error) {
    Dialogs().ShowNotice(this, QStringLiteral("The picture could not be saved to ") + name + QStringLiteral(":\n") +
                               QString::fromUtf8(error.what()));
  }
  QCoreApplication::processEvents();
}

}  // namespace app
