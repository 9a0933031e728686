// Freedesktop desktop entries: the Linux form of the setup program's shortcuts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace setup {

// The key every entry the setup program writes carries: the install folder it belongs to.
// The uninstaller removes an entry outside that folder only when this key names it.
inline constexpr const char* kInstallFolderKey = "X-Mottlecast-Install-Folder";

// The key of a desktop icon whose folder the setup program made ("true"): the uninstaller
// removes that folder again when the icon was the last thing in it.
inline constexpr const char* kMadeFolderKey = "X-Mottlecast-Made-Folder";

// The error of a shortcut name that does not end in ".lnk" (any case).
inline constexpr const char* kLinkExtensionError = "EXT name only is 'LNK'!";

// A string value escaped for a desktop entry: backslash, newline, tab, carriage return, and a
// leading space as \s.
QString EscapeValue(const QString& value);
// The inverse of EscapeValue.
QString UnescapeValue(const QString& value);

// One argument of an Exec line, quoted by the desktop-entry rules when it holds a space or any
// other reserved character ("\"`$ inside quotes get a backslash). Field codes are not doubled here.
QString QuoteExecArgument(const QString& argument);

// The Exec value for `program` and `arguments`: each argument quoted, '%' doubled, then
// `field_code` ("%f": the file the entry opens) as it is, and the whole escaped as a string
// value, ready to follow "Exec=".
QString ExecValue(const QString& program, const QStringList& arguments = {}, const QString& field_code = {});

struct DesktopEntry {
  enum class Kind { Application, Link };
  Kind kind = Kind::Application;
  QString name;
  QString comment;
  // Application: the program, its arguments and its working folder.
  QString program;
  QStringList arguments;
  QString field_code;  // "%f" for a program that opens the file it is given; empty for none
  QString working_folder;
  QString mime_types;  // the MimeType value ("video/mp4;video/webm;"): what "Open with" offers it for
  // Link: the address opened.
  QString url;
  QString icon;
  QString categories;
  // The install folder the entry belongs to (kInstallFolderKey); empty to leave the key out.
  QString install_folder;
  // The setup program made the folder the entry is in (kMadeFolderKey).
  bool made_folder = false;
};

// The text of `entry` as a file.
QByteArray DesktopEntryText(const DesktopEntry& entry);

// The value of `key` in the desktop entry file `file` (unescaped); empty when the file cannot be
// read, is larger than an entry ever is, or has no such key.
QString ReadEntryValue(const QString& file, const QString& key);

// The file a shortcut named `link_name` is written as: the name with ".lnk" replaced by ".desktop".
// Empty when the name does not end in ".lnk" (any case).
QString DesktopFileForLink(const QString& link_name);

// The entry a shortcut to `target` makes: an application for an executable file (working folder
// the target's folder), otherwise a link (a web address as given, a file as a file URL).
DesktopEntry EntryForTarget(const QString& target, const QStringList& arguments, const QString& description,
                            const QString& name);

}  // namespace setup
