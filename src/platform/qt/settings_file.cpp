#include "platform/qt/settings_file.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace platform {
namespace {

const QString kSection = QStringLiteral("Setup");

// QSettings splits an unquoted value at commas into a list; a hand-written folder such as
// /data/a,b must still read back whole.
QString ReadText(const QSettings& ini, const QString& key) {
  const QVariant value = ini.value(kSection + QLatin1Char('/') + key);
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
  return value.toString();
}

}  // namespace

QString SetupIniPath(const QString& appDir) { return appDir + QStringLiteral("Setup.ini"); }

SetupSettings ReadSetupSettings(const QString& iniPath) {
  SetupSettings settings;
  if (!QFileInfo(iniPath).isFile()) return settings;
  const QSettings ini(iniPath, QSettings::IniFormat);
  const QString key = kSection + QLatin1Char('/');
  settings.OutputDir = ReadText(ini, QStringLiteral("OutputDir"));
  if (ini.contains(key + QStringLiteral("OutputOption"))) {
    settings.OutputOption = ReadText(ini, QStringLiteral("OutputOption")) == QStringLiteral("0") ? 0 : 1;
  }
  bool ok = false;
  const int format = ReadText(ini, QStringLiteral("OutputFormat")).trimmed().toInt(&ok, 10);
  settings.OutputFormat = ok ? format : 0;
  return settings;
}

bool WriteSetupSettings(const QString& iniPath, const SetupSettings& settings) {
  // QSettings writes through a temporary file and renames it into place, so a failed
  // write leaves the previous file whole.
  QSettings ini(iniPath, QSettings::IniFormat);
  if (!ini.isWritable()) return false;
  ini.beginGroup(kSection);
  ini.setValue(QStringLiteral("OutputDir"), settings.OutputDir);
  ini.setValue(QStringLiteral("OutputOption"), settings.OutputOption == 0 ? QStringLiteral("0") : QStringLiteral("1"));
  ini.setValue(QStringLiteral("OutputFormat"), QString::number(settings.OutputFormat));
  ini.endGroup();
  ini.sync();
  return ini.status() == QSettings::NoError;
}

}  // namespace platform
