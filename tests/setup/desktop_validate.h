// Desktop entries checked by desktop-file-validate, the freedesktop tool menus and launchers
// are held to.
#pragma once

#include <QProcess>
#include <QString>

namespace testsetup {

// What desktop-file-validate says of the entry in `file`: empty when it passes without a
// remark, else its output (or why it could not run).
inline QString DesktopFileRemarks(const QString& file) {
  QProcess validate;
  validate.setProcessChannelMode(QProcess::MergedChannels);
  validate.start(QStringLiteral("desktop-file-validate"), {file});
  if (!validate.waitForFinished(20000)) return QStringLiteral("desktop-file-validate did not run: ") + validate.errorString();
  const QString output = QString::fromUtf8(validate.readAll()).trimmed();
  if (validate.exitStatus() != QProcess::NormalExit || validate.exitCode() != 0) {
    return output.isEmpty() ? QStringLiteral("desktop-file-validate failed") : output;
  }
  return output;
}

}  // namespace testsetup
