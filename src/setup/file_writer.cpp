#include "setup/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <string>

namespace setup {
namespace {

QString Reason(const QString& what, int error) {
  return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString WriteFileReplacing(const QString& path, const QByteArray& bytes, mode_t mode) {
  const QFileInfo target(path);
  const std::string final_name = QFile::encodeName(target.absoluteFilePath()).toStdString();
  std::string temp_name =
      QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"))
          .toStdString();
  const int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) return Reason(path, errno);

  int error = 0;
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0 && error == 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0) {
      if (errno != EINTR) error = errno;
    } else {
      data += written;
      left -= written;
    }
  }
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp_name.c_str(), final_name.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp_name.c_str());
    return Reason(path, error);
  }
  return {};
}

}  // namespace setup
