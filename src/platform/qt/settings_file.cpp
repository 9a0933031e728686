/*
 * Reads and writes Setup.ini with QSettings in INI format. ReadText and the kAnimationKeys table
 * map keys of the "Setup" and "Animation" sections onto the SetupSettings and AnimationSettings
 * fields. Each call opens the file afresh, and the readers return the defaults when the path is
 * not a file. Each writer sets only its own section's keys, then calls sync, and reports success
 * from isWritable and the final status.
 */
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
  // Example: OutputDir=/data/a,b arrives as the list "/data/a", "b" and is joined back to
  // "/data/a,b".
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
  return value.toString();
}

const QString kAnimationSection = QStringLiteral("Animation");

// The keys of section "Animation" and the fields they fill.
struct AnimationKey {
  const char* name;
  // A pointer to an int member, so one loop over the table can read or write every field:
  // settings.*key.field names the field for that key.
  int AnimationSettings::*field;
};
// The table sets the order in which keys are read and written; a field of AnimationSettings that
// has no row here is never read or saved.
constexpr AnimationKey kAnimationKeys[] = {
    {"WebPQuality", &AnimationSettings::WebPQuality}, {"WebPMode", &AnimationSettings::WebPMode},
    {"WebPEffort", &AnimationSettings::WebPEffort},   {"WebPSharpColor", &AnimationSettings::WebPSharpColor},
    {"ApngColors", &AnimationSettings::ApngColors},   {"ApngDither", &AnimationSettings::ApngDither},
    {"AvifQuality", &AnimationSettings::AvifQuality}, {"AvifEffort", &AnimationSettings::AvifEffort},
    {"AvifFullColor", &AnimationSettings::AvifFullColor},
};

}  // namespace

AnimationSettings ReadAnimationSettings(const QString& iniPath) {
  AnimationSettings settings;
  if (!QFileInfo(iniPath).isFile()) return settings;
  const QSettings ini(iniPath, QSettings::IniFormat);
  for (const AnimationKey& key : kAnimationKeys) {
    bool ok = false;
    // Trimming the text first accepts " 7 ", and base 10 rejects forms such as 0x10.
    const int value = ini.value(kAnimationSection + QLatin1Char('/') + QLatin1String(key.name)).toString().trimmed().toInt(&ok, 10);
    // Negative numbers and non-numbers alike become -1, the window's default, so -5 in the file
    // reads as -1.
    settings.*key.field = ok && value >= 0 ? value : -1;
  }
  return settings;
}

bool WriteAnimationSettings(const QString& iniPath, const AnimationSettings& settings) {
  QSettings ini(iniPath, QSettings::IniFormat);
  // Returns before anything is set, so nothing is written to a file that cannot be written.
  if (!ini.isWritable()) return false;
  ini.beginGroup(kAnimationSection);
  for (const AnimationKey& key : kAnimationKeys)
    if (settings.*key.field >= 0) ini.setValue(QLatin1String(key.name), QString::number(settings.*key.field));
  ini.endGroup();
  ini.sync();
  // sync() writes the file out; status() then tells of a write or format error.
  return ini.status() == QSettings::NoError;
}

QString SetupIniPath(const QString& appDir) { return appDir + QStringLiteral("Setup.ini"); }

SetupSettings ReadSetupSettings(const QString& iniPath) {
  SetupSettings settings;
  if (!QFileInfo(iniPath).isFile()) return settings;
  const QSettings ini(iniPath, QSettings::IniFormat);
  const QString key = kSection + QLatin1Char('/');
  settings.OutputDir = ReadText(ini, QStringLiteral("OutputDir"));
  // OutputOption keeps its default 0 when the key is absent, but any value that is present and not
  // "0", even an empty one, becomes 1.
  if (ini.contains(key + QStringLiteral("OutputOption"))) {
    settings.OutputOption = ReadText(ini, QStringLiteral("OutputOption")) == QStringLiteral("0") ? 0 : 1;
  }
  bool ok = false;
  const int format = ReadText(ini, QStringLiteral("OutputFormat")).trimmed().toInt(&ok, 10);
  // A missing key gives an empty string, which fails toInt, so it reads as 0, as "abc" does.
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
  // Any OutputOption other than 0 is written as "1".
  ini.setValue(QStringLiteral("OutputOption"), settings.OutputOption == 0 ? QStringLiteral("0") : QStringLiteral("1"));
  ini.setValue(QStringLiteral("OutputFormat"), QString::number(settings.OutputFormat));
  ini.endGroup();
  ini.sync();
  return ini.status() == QSettings::NoError;
}

}  // namespace platform
