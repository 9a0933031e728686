// An independent reading of a desktop entry's Exec value, as a launcher does it: string-value
// escapes first, then the quoting rules, then "%%" as a literal percent sign.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace testsetup {

// The program and arguments an Exec value starts when `file` is opened with it (none: started
// on its own); nothing when the value is malformed (an unclosed quote, a field code other than a
// whole-argument %f, a reserved character outside quotes).
inline std::optional<QStringList> ParseExecValue(const QString& value, const std::optional<QString>& file = {}) {
  // 1. The general string escapes.
  QString text;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
      const QChar next = value[++i];
      if (next == QLatin1Char('s')) text += QLatin1Char(' ');
      else if (next == QLatin1Char('n')) text += QLatin1Char('\n');
      else if (next == QLatin1Char('t')) text += QLatin1Char('\t');
      else if (next == QLatin1Char('r')) text += QLatin1Char('\r');
      else if (next == QLatin1Char('\\')) text += QLatin1Char('\\');
      else return std::nullopt;
    } else {
      text += value[i];
    }
  }
  // 2. Arguments, quoted or not; 3. field codes.
  const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
  QStringList arguments;
  QString current;
  bool in_argument = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char(' ')) {
      if (in_argument) arguments << current;
      current.clear();
      in_argument = false;
    } else if (c == QLatin1Char('"')) {
      in_argument = true;
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;
        const QChar q = text[i];
        if (q == QLatin1Char('"')) break;
        if (q == QLatin1Char('\\')) {
          if (i + 1 >= text.size()) return std::nullopt;
          const QChar escaped = text[++i];
          if (QStringLiteral("\"`$\\").contains(escaped)) current += escaped;
          else return std::nullopt;
        } else if (q == QLatin1Char('%')) {
          if (i + 1 < text.size() && text[i + 1] == QLatin1Char('%')) {
            current += QLatin1Char('%');
            ++i;
          } else {
            return std::nullopt;
          }
        } else {
          current += q;
        }
      }
    } else if (c == QLatin1Char('%')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('%')) {
        in_argument = true;
        current += QLatin1Char('%');
        ++i;
      } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('f') && !in_argument &&
                 (i + 2 == text.size() || text[i + 2] == QLatin1Char(' '))) {
        // %f stands alone: the file's path as one argument, or nothing without a file.
        if (file) arguments << *file;
        ++i;
      } else {
        return std::nullopt;
      }
    } else if (reserved.contains(c)) {
      return std::nullopt;
    } else {
      in_argument = true;
      current += c;
    }
  }
  if (in_argument) arguments << current;
  return arguments;
}

// The value of `key` in a desktop entry's text (still escaped); empty when absent.
inline QString EntryValue(const QString& entry_text, const QString& key) {
  for (const QString& line : entry_text.split(QLatin1Char('\n'))) {
    if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1);
  }
  return {};
}

}  // namespace testsetup
