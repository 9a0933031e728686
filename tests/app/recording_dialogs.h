// Dialog stand-ins for the window tests: every modal request is recorded and answered from
// a script instead of blocking in exec().
#pragma once

#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "app/dialogs.h"

namespace testqt {

// The constructor installs the object through SetDialogs and the destructor removes it, so it
// answers the dialog calls only while in scope. Copying is deleted, so each install pairs with
// exactly one removal.
class RecordingDialogs : public app::DialogHooks {
 public:
  struct SureCall {
    app::MessageMode mode;
    QString text;
    QWidget* caller;
    QString hint;
  };

  RecordingDialogs() { app::SetDialogs(this); }
  ~RecordingDialogs() override { app::SetDialogs(nullptr); }
  RecordingDialogs(const RecordingDialogs&) = delete;
  RecordingDialogs& operator=(const RecordingDialogs&) = delete;

  app::MessageAnswer ShowSure(QWidget* caller, app::MessageMode mode, const QString& text,
                              const QString& hint) override {
    // The call is recorded before anything else, so onSure already finds it in sure. With no
    // scripted answer left, the box reads as Closed.
    sure.push_back({mode, text, caller, hint});
    app::MessageAnswer answer = app::MessageAnswer::Closed;
    if (!sureAnswers.empty()) {
      answer = sureAnswers.front();
      sureAnswers.pop_front();
    }
    // onSure runs after the answer is taken but before it is returned, so a test can act while the
    // caller still waits on the box.
    if (onSure) onSure();
    return answer;
  }
  void ShowNotice(QWidget*, const QString& text) override { notices.push_back(text); }
  QString OpenFileName(QWidget*, const QString& caption, const QString& folder, const QString& filters,
                       const QString& selectedFilter) override {
    openCalls.push_back({caption, folder, filters, selectedFilter});
    if (onOpen) onOpen();
    return Next(openAnswers);
  }
  QString SaveFileName(QWidget*, const QString& caption, const QString& folder, const QString& filters,
                       QString* selectedFilter) override {
    // selectedFilter may be null, and then an empty filter is recorded. The pointer is read here
    // but never written; the name comes from saveAnswers.
    saveCalls.push_back({caption, folder, filters, selectedFilter ? *selectedFilter : QString()});
    return Next(saveAnswers);
  }
  QString ExistingFolder(QWidget*, const QString& caption, const QString& folder) override {
    // A folder choice has no filters, so those two fields are recorded empty.
    folderCalls.push_back({caption, folder, {}, {}});
    return Next(folderAnswers);
  }
  int ExecModal(QDialog* dialog) override {
    modals.push_back(dialog);
    // Without onModal, every dialog comes back Rejected and exec() is never called.
    return onModal ? onModal(dialog) : QDialog::Rejected;
  }

  struct FileCall {
    QString caption;
    QString folder;
    QString filters;
    QString selectedFilter;
  };

  std::deque<app::MessageAnswer> sureAnswers;  // answers of the coming message boxes (Closed when empty)
  std::deque<QString> openAnswers;    // names the open dialog returns (cancel when empty)
  std::deque<QString> saveAnswers;
  std::deque<QString> folderAnswers;
  std::function<void()> onSure;       // runs while the "box" is up
  std::function<void()> onOpen;       // runs while the open dialog is "up"
  std::function<int(QDialog*)> onModal;

  std::vector<SureCall> sure;
  std::vector<QString> notices;
  std::vector<FileCall> openCalls;
  std::vector<FileCall> saveCalls;
  std::vector<FileCall> folderCalls;
  std::vector<QDialog*> modals;

 private:
  // Takes the oldest scripted answer. An empty queue gives an empty string, which the fields above
  // treat as a cancelled dialog.
  static QString Next(std::deque<QString>& answers) {
    if (answers.empty()) return {};
    QString next = answers.front();
    answers.pop_front();
    return next;
  }
};

}  // namespace testqt
