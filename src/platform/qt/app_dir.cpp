/*
 * Works out where the program's folder, its settings and its help guide are. AppDirFrom brings
 * every folder to one trailing '/', and an installed copy is recognised by a share/mottlecast
 * folder beside its bin folder. The functions ending in For take their inputs as arguments, and
 * AppDir, SettingsDir and IsInstalledCopy feed them from the running program.
 */
#include "platform/qt/app_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace platform {

QString AppDirFrom(const QString& folder) {
  if (folder.isEmpty()) return QStringLiteral("./");
  QString result = folder;
  while (result.size() > 1 && result.endsWith(QLatin1Char('/'))) result.chop(1);
  if (!result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
  return result;
}

QString AppDir() { return AppDirFrom(QCoreApplication::applicationDirPath()); }

QString InstalledDataDirFor(const QString& appDir) {
  // appDir already ends with '/', so the relative part is appended directly; cleanPath drops the
  // trailing slash, and AppDirFrom puts it back.
  return AppDirFrom(QDir::cleanPath(appDir + QStringLiteral("../share/mottlecast")));
}

bool IsInstalledCopy(const QString& appDir) { return QFileInfo(InstalledDataDirFor(appDir)).isDir(); }

bool FolderIsWritable(const QString& folder) {
  if (!QFileInfo(folder).isDir()) return false;
  // QTemporaryFile replaces the XXXXXX with unique characters, so two running copies probing the
  // same folder do not collide.
  QTemporaryFile probe(AppDirFrom(folder) + QStringLiteral(".mottlecast-write-test-XXXXXX"));
  return probe.open();  // removed again when probe goes
}

QString SettingsDirFor(const QString& appDir, bool installedCopy, bool appDirWritable, const QString& configHome) {
  if (!installedCopy && appDirWritable) return appDir;
  return AppDirFrom(QDir::cleanPath(configHome + QStringLiteral("/mottlecast")));
}

QString SettingsDir() {
  const QString appDir = AppDir();
  const bool installed = IsInstalledCopy(appDir);
  // GenericConfigLocation is $XDG_CONFIG_HOME, or ~/.config when that is not set.
  const QString dir = SettingsDirFor(appDir, installed, !installed && FolderIsWritable(appDir),
                                     QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  // Only the folder under the configuration home is created, with any missing parents; the
  // program's own folder is never made here, and writability is probed only for a copy that is not
  // installed.
  if (dir != appDir) QDir().mkpath(dir);
  return dir;
}

QString HelpFilePathFor(const QString& appDir, const QString& fileName) {
  const QString besideProgram = appDir + fileName;
  // A guide beside the program wins even for an installed copy.
  if (QFileInfo::exists(besideProgram)) return besideProgram;
  const QString installed = InstalledDataDirFor(appDir) + QStringLiteral("help/") + fileName;
  if (IsInstalledCopy(appDir) && QFileInfo::exists(installed)) return installed;
  return besideProgram;
}

}  // namespace platform
