/*
 * Turns a DesktopEntry into the text of a freedesktop desktop entry file and reads single values
 * back from such files. Values pass through EscapeValue on the way out and UnescapeValue on the
 * way in. The Exec line gets one more layer: ExecValue quotes each argument, doubles '%' and only
 * then escapes the whole line as a string value. EntryForTarget decides from the target alone
 * whether the entry is an application or a link, and DesktopFileForLink maps a shortcut name onto
 * the file it is written as.
 */
#include "setup/desktop_entry.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace setup {

// Example: " a\tb" becomes "\sa\tb". Only a space at index 0 gets \s; later spaces are copied as
// they are.
QString EscapeValue(const QString& value) {
  QString out;
  out.reserve(value.size() + 8);
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n')) out += QStringLiteral("\\n");
    else if (c == QLatin1Char('\t')) out += QStringLiteral("\\t");
    else if (c == QLatin1Char('\r')) out += QStringLiteral("\\r");
    else if (c == QLatin1Char(' ') && i == 0) out += QStringLiteral("\\s");
    else out += c;
  }
  return out;
}

QString UnescapeValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    // A backslash that is the last character has nothing to escape, so it is copied as it is.
    if (c != QLatin1Char('\\') || i + 1 == value.size()) {
      out += c;
      continue;
    }
    const QChar next = value[++i];
    if (next == QLatin1Char('s')) out += QLatin1Char(' ');
    else if (next == QLatin1Char('n')) out += QLatin1Char('\n');
    else if (next == QLatin1Char('t')) out += QLatin1Char('\t');
    else if (next == QLatin1Char('r')) out += QLatin1Char('\r');
    else if (next == QLatin1Char('\\')) out += QLatin1Char('\\');
    else out += QLatin1Char('\\') + QString(next);
  }
  return out;
}

QString QuoteExecArgument(const QString& argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  // An empty argument is quoted as well, so it still appears on the line as "" instead of
  // vanishing.
  bool needs_quotes = argument.isEmpty();
  for (const QChar c : argument) needs_quotes = needs_quotes || reserved.contains(c);
  if (!needs_quotes) return argument;
  QString out = QStringLiteral("\"");
  for (const QChar c : argument) {
    // Example: a$b"c becomes "a\$b\"c". A space or a single quote only brings in the surrounding
    // quotes.
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      out += QLatin1Char('\\');
    }
    out += c;
  }
  return out + QLatin1Char('"');
}

QString ExecValue(const QString& program, const QStringList& arguments, const QString& field_code) {
  QStringList parts{QuoteExecArgument(program)};
  for (const QString& argument : arguments) parts << QuoteExecArgument(argument);
  QString line = parts.join(QLatin1Char(' '));
  // A literal percent sign is written twice: a single one starts a field code.
  line.replace(QLatin1Char('%'), QStringLiteral("%%"));
  if (!field_code.isEmpty()) line += QLatin1Char(' ') + field_code;
  // This second escape doubles the backslashes that quoting added: an argument a"b is stored in
  // the file as "a\\"b".
  return EscapeValue(line);
}

QByteArray DesktopEntryText(const DesktopEntry& entry) {
  const bool application = entry.kind == DesktopEntry::Kind::Application;
  QString text = QStringLiteral("[Desktop Entry]\n");
  text += QStringLiteral("Type=") + (application ? QStringLiteral("Application") : QStringLiteral("Link")) + QLatin1Char('\n');
  // 1.4: the newest version Debian 12's desktop-file-validate knows; the entries use nothing newer.
  text += QStringLiteral("Version=1.4\n");
  text += QStringLiteral("Name=") + EscapeValue(entry.name) + QLatin1Char('\n');
  if (!entry.comment.isEmpty()) text += QStringLiteral("Comment=") + EscapeValue(entry.comment) + QLatin1Char('\n');
  if (application) {
    text += QStringLiteral("Exec=") + ExecValue(entry.program, entry.arguments, entry.field_code) + QLatin1Char('\n');
    if (!entry.working_folder.isEmpty()) text += QStringLiteral("Path=") + EscapeValue(entry.working_folder) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
  } else {
    text += QStringLiteral("URL=") + EscapeValue(entry.url) + QLatin1Char('\n');
  }
  if (!entry.icon.isEmpty()) text += QStringLiteral("Icon=") + EscapeValue(entry.icon) + QLatin1Char('\n');
  // Categories and MimeType are written without escaping. Callers pass them already in their
  // semicolon-separated form.
  if (!entry.categories.isEmpty()) text += QStringLiteral("Categories=") + entry.categories + QLatin1Char('\n');
  if (application && !entry.mime_types.isEmpty()) text += QStringLiteral("MimeType=") + entry.mime_types + QLatin1Char('\n');
  if (!entry.install_folder.isEmpty()) {
    text += QLatin1String(kInstallFolderKey) + QLatin1Char('=') + EscapeValue(entry.install_folder) + QLatin1Char('\n');
  }
  if (entry.made_folder) text += QLatin1String(kMadeFolderKey) + QStringLiteral("=true\n");
  return text.toUtf8();
}

QString ReadEntryValue(const QString& file, const QString& key) {
  QFile entry(file);
  // A missing file reports size 0 and then fails to open, so either way the result is empty.
  if (entry.size() > 64 * 1024 || !entry.open(QIODevice::ReadOnly)) return {};
  const QString start = key + QLatin1Char('=');
  for (const QByteArray& raw : entry.readAll().split('\n')) {
    QString line = QString::fromUtf8(raw);
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // Only the first line that starts with "key=" counts, whatever section it is in. A carriage
    // return before the newline is dropped first.
    if (line.startsWith(start)) return UnescapeValue(line.mid(start.size()));
  }
  return {};
}

QString DesktopFileForLink(const QString& link_name) {
  // Example: "Help.LNK" gives "Help.desktop", while "Help.txt" gives an empty name.
  if (!link_name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)) return {};
  return link_name.left(link_name.size() - 4) + QStringLiteral(".desktop");
}

DesktopEntry EntryForTarget(const QString& target, const QStringList& arguments, const QString& description,
                            const QString& name) {
  DesktopEntry entry;
  entry.name = name;
  entry.comment = description;
  const QFileInfo file(target);
  const QUrl address(target);
  // A target with a scheme, such as a web address, becomes a link exactly as given. A path
  // starting with '/' is never taken for an address.
  if (!address.scheme().isEmpty() && !target.startsWith(QLatin1Char('/'))) {
    entry.kind = DesktopEntry::Kind::Link;
    entry.url = target;
  } else if (file.isFile() && file.isExecutable()) {
    entry.kind = DesktopEntry::Kind::Application;
    entry.program = target;
    entry.arguments = arguments;
    // The working folder: everything up to and including the last separator.
    entry.working_folder = target.left(target.lastIndexOf(QLatin1Char('/')) + 1);
  } else {
    entry.kind = DesktopEntry::Kind::Link;
    entry.url = QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded);
  }
  return entry;
}

}  // namespace setup
