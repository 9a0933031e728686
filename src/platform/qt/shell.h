// Requests to the desktop: open a file or an address, show a file in the file manager.
#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The desktop's side of the shell requests. The program reaches it only through Shell(),
// so tests install their own and no browser or file manager ever opens.
class ShellRequests {
 public:
  virtual ~ShellRequests() = default;
  // Hands `url` to the desktop (QDesktopServices); true when the desktop accepted it.
  virtual bool OpenUrl(const QUrl& url);
  // Opens the file manager on `file`'s folder with `file` selected (freedesktop
  // FileManager1.ShowItems over D-Bus); without such a file manager, opens the folder.
  virtual bool ShowInFileManager(const QString& file);
};

// The requests in use: the desktop's unless SetShell installed others.
ShellRequests& Shell();
// Routes later requests to `requests` (not owned); nullptr restores the desktop's.
void SetShell(ShellRequests* requests);

// Opens a local file with its default program.
bool OpenFile(const QString& path);
// Opens a web address in the default browser.
bool OpenWebAddress(const QString& address);
// Opens a new mail to `address` in the default mail program ("MAILTO:" + address).
bool OpenMail(const QString& address);

}  // namespace platform
