/*
 * Implements the desktop's side of SetupPlatform with Qt and POSIX calls, and holds the one
 * override that Platform() hands out in its place. Folder queries go through QStandardPaths and
 * come back as an absolute, cleaned path or empty. Questions and notices are modal MessageBox
 * dialogs whose Answer() gives the index of the pressed button. SetPlatform keeps only a pointer,
 * so the object it installs must outlive every later Platform() call or be removed with nullptr
 * first.
 */
#include "setup/setup_platform.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>

namespace setup {
namespace {

// The override SetPlatform installed; while nullptr, the function-local desktop platform answers.
SetupPlatform* installed = nullptr;

// A folder the desktop reported, or empty when it gave none or only a relative one.
QString AbsoluteOrEmpty(const QString& folder) {
  // A relative answer such as "Desktop" gives empty; "/home/u/Desktop/" gives "/home/u/Desktop",
  // because cleanPath drops the trailing '/'.
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return {};
  return QDir::cleanPath(folder);
}

}  // namespace

// The effective user id, not the real one, so a program started through sudo counts as
// administrator.
bool SetupPlatform::IsUserAdministrator() { return ::geteuid() == 0; }

QString SetupPlatform::DataHomeFolder() {
  return AbsoluteOrEmpty(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString SetupPlatform::DesktopFolder() {
  return AbsoluteOrEmpty(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString SetupPlatform::ApplicationsFolder() {
  return AbsoluteOrEmpty(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
}

QString SetupPlatform::ConfigFolder() {
  return AbsoluteOrEmpty(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString SetupPlatform::ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start,
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

bool SetupPlatform::AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
  auto box = MakeYesNoBox(parent, caption, text);
  box->exec();
  // MakeYesNoBox puts Yes at index 0 and makes No both the default and the answer when the box is
  // closed, so only pressing Yes returns true.
  return box->Answer() == 0;
}

int SetupPlatform::AskChoice(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons) {
  // Index 0 is the default button; closing the box answers with the last index.
  MessageBox box(parent, caption, text, buttons, 0, static_cast<int>(buttons.size()) - 1);
  box.exec();
  return box.Answer();
}

void SetupPlatform::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
  MessageBox box(parent, caption, text, {QStringLiteral("OK")}, 0, 0);
  box.exec();
}

void SetupPlatform::Beep() { QApplication::beep(); }

bool SetupPlatform::StartProgram(const QString& program) { return QProcess::startDetached(program, {}); }

void SetupPlatform::Quit() { QCoreApplication::exit(0); }

SetupPlatform& Platform() {
  // Built on the first call and shared by every later call that has no override.
  static SetupPlatform desktop;
  return installed ? *installed : desktop;
}

void SetPlatform(SetupPlatform* platform) { installed = platform; }

std::unique_ptr<MessageBox> MakeYesNoBox(QWidget* parent, const QString& caption, const QString& text) {
  return std::make_unique<MessageBox>(parent, caption, text, QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}, 1, 1);
}

}  // namespace setup
