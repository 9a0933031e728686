// Everything modal goes through one overridable set of hooks, so window tests never block
// in exec(): they install their own hooks, answer the questions and drive the windows.
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace app {

class DialogHooks {
 public:
  virtual ~DialogHooks() = default;
  // Shows the message box (sure_Form) modally, centred over `caller`'s window, after the
  // caller has set MessageMode and MessageText; the caller reads the answer flags afterwards.
  // Test hooks answer by setting MessageAnswer, OverwriteAll and MessageCancelled.
  virtual void ShowSure(QWidget* caller);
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
};

// The installed hooks: the real dialogs unless SetDialogs installed others.
DialogHooks& Dialogs();
// Routes later requests to `hooks` (not owned); nullptr restores the real dialogs.
void SetDialogs(DialogHooks* hooks);

// Sets MessageMode and MessageText, shows the message box through the hooks and returns
// MessageAnswer.
bool AskSure(QWidget* caller, int mode, const QString& text);

}  // namespace app
