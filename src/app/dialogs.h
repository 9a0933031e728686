// Everything modal goes through one overridable set of hooks, so window tests never block
// in exec(): they install their own hooks, answer the questions and drive the windows.
#pragma once

#include <QString>

#include <QColor>

#include "app/sure_form.h"

class QDialog;
class QWidget;

namespace app {

class DialogHooks {
 public:
  virtual ~DialogHooks() = default;
  // Shows the message box (sure_Form) modally in `mode`'s layout with `text`, centred over
  // `caller`'s window, and returns how it was left. `hint` (when not empty) is the text's
  // tool tip while the box is up: the whole of a name the text had to cut.
  virtual MessageAnswer ShowSure(QWidget* caller, MessageMode mode, const QString& text, const QString& hint = {});
  // The platform's standard message box for short notices.
  virtual void ShowNotice(QWidget* parent, const QString& text);
  // Qt's own file dialogs (never the desktop's); an empty string when cancelled.
  // `filters` are Qt name filters separated by ";;" and shown as written (details hidden);
  // `selectedFilter` names the entry chosen when the dialog opens: its name alone ("All Media")
  // or the whole entry.
  virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                               const QString& filters, const QString& selectedFilter);
  // As above for a file to write; *selectedFilter (when given) names the entry preselected on
  // entry and holds the name of the entry the user left chosen on return, as the dialog shows
  // it (unchanged when cancelled).
  virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                               const QString& filters, QString* selectedFilter);
  virtual QString ExistingFolder(QWidget* parent, const QString& caption, const QString& folder);
  // Any other modal window of ours (progress window, output window, effect picker):
  // exec() by default; tests may drive the dialog instead and return its result.
  virtual int ExecModal(QDialog* dialog);
  // Qt's own colour dialog opened at `current`; an invalid colour when cancelled.
  virtual QColor PickColor(QWidget* parent, const QColor& current);
};

// The installed hooks: the real dialogs unless SetDialogs installed others.
DialogHooks& Dialogs();
// Routes later requests to `hooks` (not owned); nullptr restores the real dialogs.
void SetDialogs(DialogHooks* hooks);

}  // namespace app
