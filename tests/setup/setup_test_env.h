// The setup tests' world: a QApplication started with HOME and the XDG folders in a temporary
// folder, a fresh home for each test, and a platform that answers every question from a script.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>

#include <QAbstractButton>
#include <QTest>

#include "setup/setup_platform.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace testsetup {

// The running test application.
QApplication& App();

// Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME into a new empty folder with a
// Desktop folder, and returns that home.
QString FreshHome();

// Clicks `button` as a user does: on its indicator for check boxes and radio buttons (a click far
// right of their text misses them), in the middle for push buttons.
inline void ClickButton(QAbstractButton* button) {
  const bool indicator = button->inherits("QCheckBox") || button->inherits("QRadioButton");
  QTest::mouseClick(button, Qt::LeftButton, {}, indicator ? QPoint(7, button->height() / 2) : button->rect().center());
}

struct Question {
  QString caption;
  QString text;
};

// Answers from a script and records what was asked, shown, started and quit.
class ScriptedPlatform : public setup::SetupPlatform {
 public:
  ScriptedPlatform() { setup::SetPlatform(this); }
  ~ScriptedPlatform() override { setup::SetPlatform(nullptr); }

  bool IsUserAdministrator() override { return administrator; }
  QString DesktopFolder() override { return desktop ? *desktop : SetupPlatform::DesktopFolder(); }
  QString ApplicationsFolder() override { return applications ? *applications : SetupPlatform::ApplicationsFolder(); }
  QString ChooseFolder(QWidget*, const QString& title, const QString& start) override {
    browse_titles << title;
    browse_starts << start;
    return chosen_folder;
  }
  bool AskYesNo(QWidget*, const QString& caption, const QString& text) override {
    questions.push_back({caption, text});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  int AskChoice(QWidget*, const QString& caption, const QString& text, const QStringList& buttons) override {
    choice_questions.push_back({caption, text});
    choice_buttons = buttons;
    if (choices.empty()) return static_cast<int>(buttons.size()) - 1;
    const int choice = choices.front();
    choices.pop_front();
    return choice;
  }
  void ShowMessage(QWidget*, const QString& caption, const QString& text) override { messages.push_back({caption, text}); }
  void Beep() override { ++beeps; }
  bool StartProgram(const QString& program) override {
    started << program;
    return true;
  }
  void Quit() override { ++quits; }

  bool administrator = false;
  std::optional<QString> desktop;
  std::optional<QString> applications;
  QString chosen_folder;
  std::deque<bool> answers;  // Yes/No answers in order; No once they run out
  std::deque<int> choices;   // AskChoice answers in order; the last button once they run out

  QStringList browse_titles;
  QStringList browse_starts;
  std::vector<Question> questions;
  std::vector<Question> choice_questions;
  QStringList choice_buttons;  // those of the last choice asked
  std::vector<Question> messages;
  QStringList started;
  int beeps = 0;
  int quits = 0;
};

}  // namespace testsetup
