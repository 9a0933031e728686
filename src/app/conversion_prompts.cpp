/*
 * Implements the prompts with Qt's stock windows and keeps track of which prompts object is in
 * use. Prompts() returns the object installed by SetPrompts, or a file-local default when none is
 * installed. Ask and Notice turn carriage returns into line breaks and show their text as plain
 * text. Ask builds its buttons from the mode and maps the button pressed to a MessageReply. The
 * folder, save and colour methods use Qt's own dialogs and give an empty string or an invalid
 * colour when cancelled.
 */
#include "app/conversion_prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace app {
namespace {

// The default prompts, used whenever nothing is installed.
ConversionPrompts realPrompts;
// Not owned; set by SetPrompts, and nullptr means the default above is used.
ConversionPrompts* installed = nullptr;

}  // namespace

output::MessageReply ConversionPrompts::Ask(QWidget* caller, output::MessageMode mode, const QString& text,
                                            const QString& hint) {
  // Carriage returns break lines in the program's messages.
  QString shown = text;
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // The box is parented to the caller's top-level window, so it is modal to that window; with no
  // caller it has no parent.
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), shown, QMessageBox::NoButton,
                  caller ? caller->window() : nullptr);
  // Plain text, so a file name that looks like markup is shown exactly as typed.
  box.setTextFormat(Qt::PlainText);
  if (!hint.isEmpty()) box.setToolTip(hint);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  QPushButton* all = nullptr;
  QPushButton* no = nullptr;
  QPushButton* cancel = nullptr;
  // Overwrite adds "Yes to all" and "No". Every mode except OkOnly also gets Cancel, so OkOnly
  // shows only OK.
  if (mode == output::MessageMode::Overwrite) {
    all = box.addButton(QStringLiteral("Yes to all"), QMessageBox::YesRole);
    no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
  }
  if (mode != output::MessageMode::OkOnly) cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  box.exec();
  output::MessageReply reply;
  const QAbstractButton* pressed = box.clickedButton();
  if (pressed == ok) reply.MessageAnswer = true;
  // The null checks on all and cancel stop a null clickedButton from matching a button this mode
  // never added. "Yes to all" sets both MessageAnswer and OverwriteAll; pressing No sets none of
  // the three fields here.
  if (all && pressed == all) reply.MessageAnswer = reply.OverwriteAll = true;
  if (cancel && pressed == cancel) reply.MessageCancelled = true;
  (void)no;
  return reply;
}

void ConversionPrompts::Notice(QWidget* parent, const QString& text) {
  QString shown = text;
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), shown, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString ConversionPrompts::ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) {
  return QFileDialog::getExistingDirectory(parent, caption, folder,
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

QString ConversionPrompts::SaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                        const QString& filters, QString* selectedFilter) {
  QFileDialog dialog(parent, caption, folder);
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Empty pieces between ";;" separators are dropped before the list becomes the dialog's filters.
  dialog.setNameFilters(filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
  if (selectedFilter && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
  // Cancelling, or accepting with no file, returns an empty string and leaves *selectedFilter as
  // it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles().constFirst();
}

QColor ConversionPrompts::PickColor(QWidget* parent, const QColor& current) {
  return QColorDialog::getColor(current, parent, QString(), QColorDialog::DontUseNativeDialog);
}

int ConversionPrompts::ExecModal(QDialog* dialog) { return dialog->exec(); }

// Falls back to the file-local default whenever no override is installed.
ConversionPrompts& Prompts() { return installed ? *installed : realPrompts; }

void SetPrompts(ConversionPrompts* prompts) { installed = prompts; }

}  // namespace app
