#include "setup/file_writer.h"

#include <QFile>

#include "platform/atomic_file.h"

namespace setup {

QString WriteInstalledFile(const QString& path, const QByteArray& bytes, mode_t mode) {
  platform::AtomicFile file(QFile::encodeName(path).toStdString());
  // A short write leaves the file's error flag set, which commit() reports.
  if (file.isOpen()) std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file.file());
  if (file.setPermissions(mode) && file.commit()) return {};
  return QString::fromLocal8Bit(file.error());
}

}  // namespace setup
