// The uninstall entry: the Linux stand-in for the per-user list of installed software, an INI file
// under the user's configuration folder that QSettings reads and writes.
#pragma once

#include <QString>

namespace setup {

// The file holding the entries; built at each use from the current configuration folder, empty
// when that folder is unknown.
QString RegistryFile();
// The group of this product's entry: "SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/" and
// the product name without spaces.
QString UninstallKey();

// Writes the entry for a program installed into `install_dir` (ending with '/'). Returns an empty
// text on success, else the reason.
QString WriteUninstallEntry(const QString& install_dir);
// The InstallLocation the entry names; empty when there is none.
QString RegisteredInstallLocation();
// Whether the entry's InstallLocation is `install_dir` (compared as folders, links resolved, so
// ask while the folder still exists).
bool UninstallEntryNames(const QString& install_dir);
// Drops the entry, and the file when no other entry is left in it; true when the file was written.
bool DropUninstallEntry();

}  // namespace setup
