#include "app/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <memory>

#include "app/sure_form.h"

namespace app {
namespace {

DialogHooks realDialogs;
DialogHooks* installed = nullptr;

QFileDialog::Options FileDialogOptions() {
  // Qt's own dialog everywhere: it looks the same on every desktop and tests can drive it.
  // Filter names are shown as written, without Qt's "(patterns)" appended.
  return QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;
}

// Chooses the entry named `wanted` (its name alone, or the whole entry with its patterns).
// Qt's own selectNameFilter wants the whole entry: with the details hidden it would look for
// an empty name when given the name alone, and keep the first entry.
void SelectEntry(QFileDialog& dialog, const QStringList& entries, const QString& wanted) {
  if (wanted.isEmpty()) return;
  for (const QString& entry : entries) {
    if (entry == wanted || entry.startsWith(wanted + QStringLiteral(" ("))) {
      dialog.selectNameFilter(entry);
      return;
    }
  }
}

}  // namespace

MessageAnswer DialogHooks::ShowSure(QWidget* caller, MessageMode mode, const QString& text, const QString& hint) {
  Tsure_Form* box = SureForm();
  std::unique_ptr<Tsure_Form> occasional;
  if (!box) {
    occasional = std::make_unique<Tsure_Form>(caller ? caller->window() : nullptr);
    box = occasional.get();
  }
  QRect over;
  if (caller) {
    over = caller->window()->geometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    over = screen->availableGeometry();
  }
  box->hide();
  box->Mode = mode;
  box->Text = text;
  box->Hint = hint;
  box->move(CentredOver(over, box->size()));
  box->exec();
  box->Hint.clear();
  box->Label1->setToolTip(QString());
  return box->Answer;
}

void DialogHooks::ShowNotice(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString DialogHooks::OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filters, const QString& selectedFilter) {
  QFileDialog dialog(parent, caption, folder);
  dialog.setOptions(FileDialogOptions());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setSizeGripEnabled(true);
  const QStringList entries = filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  dialog.setNameFilters(entries);
  SelectEntry(dialog, entries, selectedFilter);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

QString DialogHooks::SaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filters, QString* selectedFilter) {
  QFileDialog dialog(parent, caption, folder);
  // The program asks its own overwrite question once a name is chosen; Qt's would be a second.
  dialog.setOptions(FileDialogOptions() | QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setSizeGripEnabled(true);
  const QStringList entries = filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  dialog.setNameFilters(entries);
  if (selectedFilter) SelectEntry(dialog, entries, *selectedFilter);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles().constFirst();
}

QString DialogHooks::ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) {
  return QFileDialog::getExistingDirectory(parent, caption, folder,
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

int DialogHooks::ExecModal(QDialog* dialog) { return dialog->exec(); }

QColor DialogHooks::PickColor(QWidget* parent, const QColor& current) {
  return QColorDialog::getColor(current, parent, QString(), QColorDialog::DontUseNativeDialog);
}

DialogHooks& Dialogs() { return installed ? *installed : realDialogs; }

void SetDialogs(DialogHooks* hooks) { installed = hooks; }

}  // namespace app
