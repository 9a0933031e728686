// The uninstaller's rules: read Uninstall.txt, remove only what it lists and may remove, keep
// everything else (a user's own files in the install folder survive).
#pragma once

#include <QString>
#include <QStringList>

namespace setup {

struct UninstallList {
  QString title;      // the first line
  QStringList paths;  // every further non-empty line
};

// Reads an uninstall list (UTF-8, LF or CR LF line ends). False, with the reason, when the file
// cannot be read or is empty.
bool ReadUninstallList(const QString& file, UninstallList* list, QString* error);

struct RemovalReport {
  QStringList removed;  // files and links removed, and emptied folders
  QStringList left;     // what stays, each with its reason
};

// Removes the listed regular files and links that lie inside `install_dir` (links are removed,
// never followed; folders are never recursed into), and the listed desktop entries outside it
// whose install-folder key names `install_dir`. Then removes, when empty, the folders that held
// removed files inside `install_dir`, `install_dir` itself, and the product's menu folder.
RemovalReport RemoveListedFiles(const QString& install_dir, const QStringList& paths);

// The question asked before anything is removed.
QString UninstallQuestion();
// The closing notice: all removed, or what was left and why.
QString ReportText(const RemovalReport& report);

// The whole uninstaller for the install at `install_dir`: reads its Uninstall.txt, asks, removes,
// drops the uninstall entry when it names this folder, and reports. Returns the exit status.
int RunUninstaller(const QString& install_dir);

}  // namespace setup
