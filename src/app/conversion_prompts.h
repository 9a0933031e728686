// What the conversion windows ask the user, in one overridable place: the message box,
// notices, the folder and save dialogs, the colour dialog and running our own modal windows.
// Tests install their own prompts and answer from a script, so no test blocks in exec().
#pragma once

#include <QColor>
#include <QString>

#include "output/generation.h"

class QDialog;
class QWidget;

namespace app {

class ConversionPrompts {
 public:
  virtual ~ConversionPrompts() = default;
  // The program's message box in `mode`'s layout, centred over `caller`'s window; `hint` (when
  // not empty) is its text's tool tip while it is shown: the whole of a name cut in `text`.
  virtual output::MessageReply Ask(QWidget* caller, output::MessageMode mode, const QString& text,
                                   const QString& hint);
  // The platform's standard message box with one OK button, text shown as plain text.
  virtual void Notice(QWidget* parent, const QString& text);
  // Qt's own folder dialog (directories only); empty when cancelled.
  virtual QString ExistingFolder(QWidget* parent, const QString& caption, const QString& folder);
  // Qt's own save dialog with ";;"-separated `filters`; *selectedFilter is preselected and
  // returns the entry chosen. Empty when cancelled.
  virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                               const QString& filters, QString* selectedFilter);
  // The colour dialog opened at `current`; an invalid colour when cancelled.
  virtual QColor PickColor(QWidget* parent, const QColor& current);
  // Shows one of our own modal windows (progress window, output window) and returns its result.
  virtual int ExecModal(QDialog* dialog);
};

// The prompts in use: the real windows unless SetPrompts installed others.
ConversionPrompts& Prompts();
// Routes later prompts to `prompts` (not owned); nullptr restores the real ones.
void SetPrompts(ConversionPrompts* prompts);

}  // namespace app
