/*
 * Keeps the product's uninstall entry as a QSettings group inside HKEY_CURRENT_USER.ini in the
 * user's configuration folder. Each function rebuilds the file path from
 * Platform().ConfigFolder(), so a test platform changes where they all read and write.
 * WriteUninstallEntry stores the install folder with the uninstaller and program paths.
 * RegisteredInstallLocation reads that folder back, UninstallEntryNames compares it with another
 * folder, and DropUninstallEntry removes the group.
 */
#include "setup/uninstall_registry.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/qt/app_dir.h"
#include "setup/build_settings.h"
#include "setup/setup_platform.h"

namespace setup {
namespace {

// Uses the canonical path when the folder exists, so links are resolved, else the absolute path;
// both sides of a comparison pass through here and AppDirFrom, so they share one form.
QString SameFolderForm(const QString& folder) {
  const QFileInfo info(folder);
  const QString canonical = info.canonicalFilePath();
  return platform::AppDirFrom(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

}  // namespace

QString RegistryFile() {
  const QString config = Platform().ConfigFolder();
  // With no configuration folder there is no file; writers report this and readers find no entry.
  if (config.isEmpty()) return {};
  return platform::AppDirFrom(config) + QStringLiteral("HKEY_CURRENT_USER.ini");
}

QString UninstallKey() {
  QString product = QString::fromUtf8(build::kProductName);
  // A product name such as "My App" gives a group ending in "MyApp".
  product.remove(QLatin1Char(' '));
  return QStringLiteral("SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/") + product;
}

QString WriteUninstallEntry(const QString& install_dir) {
  const QString file = RegistryFile();
  if (file.isEmpty()) return QStringLiteral("the configuration folder is unknown");
  const QString home_page = QString::fromUtf8(build::kHomePage);
  QSettings registry(file, QSettings::IniFormat);
  registry.beginGroup(UninstallKey());
  registry.setValue(QStringLiteral("DisplayName"), QString::fromUtf8(build::kProductName));
  registry.setValue(QStringLiteral("UninstallString"),
                    QLatin1Char('"') + install_dir + QString::fromUtf8(build::kUninstallerFile) + QLatin1Char('"'));
  registry.setValue(QStringLiteral("DisplayIcon"), install_dir + QString::fromUtf8(build::kProgramFile));
  registry.setValue(QStringLiteral("InstallLocation"), install_dir);
  registry.setValue(QStringLiteral("Publisher"), QString::fromUtf8(build::kPublisher));
  registry.setValue(QStringLiteral("URLInfoAbout"), home_page);
  registry.setValue(QStringLiteral("HelpLink"), home_page);
  registry.setValue(QStringLiteral("URLUpdateInfo"), home_page);
  registry.endGroup();
  // Writes now, so that status() reports a failed write before returning.
  registry.sync();
  if (registry.status() != QSettings::NoError) return file + QStringLiteral(": cannot be written");
  return {};
}

QString RegisteredInstallLocation() {
  const QString file = RegistryFile();
  // A missing file means no entry, so it is answered without opening the settings at all.
  if (file.isEmpty() || !QFileInfo(file).isFile()) return {};
  QSettings registry(file, QSettings::IniFormat);
  return registry.value(UninstallKey() + QStringLiteral("/InstallLocation")).toString();
}

bool UninstallEntryNames(const QString& install_dir) {
  const QString location = RegisteredInstallLocation();
  // An empty location never matches, even when install_dir is empty too.
  return !location.isEmpty() && SameFolderForm(location) == SameFolderForm(install_dir);
}

bool DropUninstallEntry() {
  const QString file = RegistryFile();
  if (file.isEmpty()) return false;
  bool nothing_left = false;
  {
    QSettings registry(file, QSettings::IniFormat);
    registry.remove(UninstallKey());
    registry.sync();
    if (registry.status() != QSettings::NoError) return false;
    // No keys left means that no other entry shares the file.
    nothing_left = registry.allKeys().isEmpty();
  }
  // The file held only our entry: it goes with it rather than staying behind empty.
  if (nothing_left) QFile::remove(file);
  // True even when removing the emptied file fails; only the status of the write counts.
  return true;
}

}  // namespace setup
