// What the setup program and the uninstaller ask of the desktop: folders, questions, messages,
// starting a program. Everything goes through Platform(), so tests install their own answers
// and no dialog ever blocks them.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "setup/message_box.h"

class QWidget;

namespace setup {

class SetupPlatform {
 public:
  virtual ~SetupPlatform() = default;
  // Administrator rights: the effective user is root.
  virtual bool IsUserAdministrator();
  // The user's data folder ($XDG_DATA_HOME, else ~/.local/share); empty when unknown.
  virtual QString DataHomeFolder();
  // The user's desktop folder; empty when unknown.
  virtual QString DesktopFolder();
  // The user's applications folder, where menu entries live ($XDG_DATA_HOME/applications); empty when unknown.
  virtual QString ApplicationsFolder();
  // The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config); empty when unknown.
  virtual QString ConfigFolder();
  // Qt's folder dialog titled `title`, opened at `start`; the chosen folder, or empty when cancelled.
  virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& start);
  // A modal Yes/No question without an icon; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text);
  // A modal question answered by one of `buttons` (left to right, the first the default); the
  // index of the one pressed, or the last's when the box was closed.
  virtual int AskChoice(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons);
  // A modal notice with an OK button.
  virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text);
  // The desktop's short warning sound.
  virtual void Beep();
  // Starts `program` on its own, without a shell; true when it started.
  virtual bool StartProgram(const QString& program);
  // Ends the program once control returns to the event loop.
  virtual void Quit();
};

// The platform in use: the desktop's unless SetPlatform installed another.
SetupPlatform& Platform();
// Routes later requests to `platform` (not owned); nullptr restores the desktop's.
void SetPlatform(SetupPlatform* platform);

// The Yes/No box AskYesNo shows (No is the default button), for screenshots and tests.
std::unique_ptr<MessageBox> MakeYesNoBox(QWidget* parent, const QString& caption, const QString& text);

}  // namespace setup
