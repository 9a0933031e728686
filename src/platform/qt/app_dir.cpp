#include "platform/qt/app_dir.h"

#include <QCoreApplication>

namespace platform {

QString AppDirFrom(const QString& folder) {
  if (folder.isEmpty()) return QStringLiteral("./");
  QString result = folder;
  while (result.size() > 1 && result.endsWith(QLatin1Char('/'))) result.chop(1);
  if (!result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
  return result;
}

QString AppDir() { return AppDirFrom(QCoreApplication::applicationDirPath()); }

}  // namespace platform
