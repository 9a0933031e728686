/*
 * Chooses and prepares install folders: the two defaults, the reading of the typed destination,
 * and the making of missing folders in a way that can be undone. MakeInstallFolder records each
 * folder it actually made, outermost first. RemoveMadeFolders walks that list backwards, so
 * children are removed before their parents.
 */
#include "setup/install_folder.h"

#include <QDir>
#include <QFileInfo>

#include "platform/qt/app_dir.h"
#include "setup/build_settings.h"
#include "setup/setup_platform.h"

namespace setup {

QString UserDefaultFolder() {
  const QString data = Platform().DataHomeFolder();
  if (data.isEmpty()) return {};
  return platform::AppDirFrom(data) + QString::fromUtf8(build::kProductName);
}

QString AdministratorDefaultFolder() { return QStringLiteral("/opt/") + QString::fromUtf8(build::kProductName); }

QString InstallFolderFromText(const QString& text, const QString& home) {
  if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) return {};
  QString path = text;
  // "~" and "~/x" are expanded. "~user/x" is not expanded and is then rejected as relative.
  if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) return {};
    path = home + path.mid(1);
  }
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
  return platform::AppDirFrom(QDir::cleanPath(path));
}

bool MakeInstallFolder(const QString& folder, QStringList* made) {
  if (folder.isEmpty()) return false;
  QStringList missing;
  // Example: with /opt present, /opt/A/B gives missing = [/opt/A, /opt/A/B]. A dangling symbolic
  // link ends the walk, so it is never listed as made.
  for (QString path = QDir::cleanPath(folder); !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();) {
    missing.prepend(path);
    const QString parent = QFileInfo(path).path();
    if (parent == path) break;
    path = parent;
  }
  QDir().mkpath(folder);
  if (made) {
    for (const QString& path : missing) {
      // Only paths that are folders after mkpath are reported, so a partial failure lists just
      // what exists.
      if (QFileInfo(path).isDir()) *made << path;
    }
  }
  return QFileInfo(folder).isDir();
}

void RemoveMadeFolders(const QStringList& made) {
  // rmdir removes only empty folders, so one that has gained files stays.
  for (auto it = made.crbegin(); it != made.crend(); ++it) QDir().rmdir(*it);
}

}  // namespace setup
