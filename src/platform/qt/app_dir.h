// AppDir: the folder that holds the program, and where an installed copy keeps its settings
// and finds its help guide instead.
#pragma once

#include <QString>

namespace platform {

// `folder` with exactly one trailing '/': extra trailing separators are dropped, the root
// stays "/", and an empty folder means the current one ("./").
QString AppDirFrom(const QString& folder);

// The folder of the running executable, ending with exactly one '/'.
QString AppDir();

// --- Installed under a prefix (the Debian package puts the program in /usr/bin) ------------
// A copy run from its own folder (unpacked anywhere, or the build folder) keeps Setup.ini and
// finds its help beside the program, as on Windows. An installed copy is told apart by its
// data folder: <prefix>/share/mottlecast/ beside the <prefix>/bin/ folder that holds it.

// AppDir + "../share/mottlecast/", cleaned ("/usr/bin/" gives "/usr/share/mottlecast/").
QString InstalledDataDirFor(const QString& appDir);

// True when the program in `appDir` is an installed copy: its data folder exists.
bool IsInstalledCopy(const QString& appDir);

// True when a file can be made in `folder`: tried by making and removing one, since the
// permission bits say nothing for root or a read-only file system.
bool FolderIsWritable(const QString& folder);

// The folder of Setup.ini, ending with '/': `appDir` for a copy that is not installed and
// whose folder is writable; otherwise `configHome` + "/mottlecast/" (configHome is
// $XDG_CONFIG_HOME, or ~/.config when that is not set).
QString SettingsDirFor(const QString& appDir, bool installedCopy, bool appDirWritable, const QString& configHome);

// SettingsDirFor for the running program; makes the folder under the configuration home
// when it is the one chosen and is missing.
QString SettingsDir();

// The help file `fileName`: AppDir + fileName when it is there; otherwise, for an installed
// copy, its data folder's "help/" + fileName when that is there; otherwise AppDir + fileName
// (so a missing guide is reported where a copy beside the program would be).
QString HelpFilePathFor(const QString& appDir, const QString& fileName);

}  // namespace platform
