// Where the program is installed: the default folders and the reading of the destination text.
#pragma once

#include <QString>
#include <QStringList>

namespace setup {

// The folder a user installs into by default: the data folder and the product name.
// Empty when the data folder is unknown.
QString UserDefaultFolder();
// The folder an administrator installs into by default: /opt and the product name.
QString AdministratorDefaultFolder();

// The install folder the destination text names, cleaned and with a trailing '/': a leading "~/"
// stands for `home`. Empty for an empty or relative text, for "~/" without a home, and for a text
// with a line break (it could not be listed in Uninstall.txt).
QString InstallFolderFromText(const QString& text, const QString& home);

// Makes `folder` and its missing parents; true when it is a folder afterwards. Adds the folders
// it made to `made`, outermost first.
bool MakeInstallFolder(const QString& folder, QStringList* made = nullptr);

// Removes the folders of `made` that are empty, innermost first: takes back MakeInstallFolder.
void RemoveMadeFolders(const QStringList& made);

}  // namespace setup
