/*
 * Routes desktop requests through one replaceable ShellRequests. Shell() returns the object
 * installed by SetShell, or else a function-local default. OpenFile, OpenWebAddress and OpenMail
 * each build a QUrl and go through Shell().OpenUrl, so an installed test double sees every such
 * request.
 */
#include "platform/qt/shell.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace platform {
namespace {

ShellRequests& DesktopShell() {
  static ShellRequests desktop;
  return desktop;
}

// Null means the default desktop object is used.
ShellRequests* current = nullptr;

}  // namespace

bool ShellRequests::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool ShellRequests::ShowInFileManager(const QString& file) {
  // Made absolute first, because both the D-Bus call and the fallback need a file URL of a full
  // path.
  const QString absolute = QFileInfo(file).absoluteFilePath();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), bus);
    if (manager.isValid()) {
      // The timeout is in milliseconds: the wait for a file manager ends after five seconds.
      manager.setTimeout(5000);
      const QDBusMessage reply = manager.call(QStringLiteral("ShowItems"),
                                              QStringList{QUrl::fromLocalFile(absolute).toString()}, QString());
      // Any reply that is not an error counts as shown; on an error, a missing bus or no such
      // service, the file's folder is opened instead.
      if (reply.type() != QDBusMessage::ErrorMessage) return true;
    }
  }
  return OpenUrl(QUrl::fromLocalFile(QFileInfo(absolute).absolutePath()));
}

ShellRequests& Shell() { return current ? *current : DesktopShell(); }

void SetShell(ShellRequests* requests) { current = requests; }

bool OpenFile(const QString& path) { return Shell().OpenUrl(QUrl::fromLocalFile(path)); }

bool OpenWebAddress(const QString& address) { return Shell().OpenUrl(QUrl(address)); }

bool OpenMail(const QString& address) { return Shell().OpenUrl(QUrl(QStringLiteral("MAILTO:") + address)); }

}  // namespace platform
