/*
 * Reads the payload list and its items from the program's Qt resources. ParseManifest checks every
 * line before any item is used, so a manifest yields either all its items in order or none
 * together with an error. ReadPayloadItem then fetches each item by the number the manifest gave
 * it.
 */
#include "setup/payload.h"

#include <QFile>
#include <QStringList>

namespace setup {
namespace {

bool SafeRelativeName(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) return false;
  for (const QString& part : name.split(QLatin1Char('/'))) {
    // The empty-part check also rejects "a//b" and a name with a trailing '/'.
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
  }
  return true;
}

}  // namespace

std::vector<PayloadItem> ParseManifest(const QByteArray& text, QString* error) {
  std::vector<PayloadItem> items;
  // Blank lines are skipped before numbering, so the n-th non-empty line must be item A<n>.
  const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    const int expected = static_cast<int>(items.size()) + 1;
    PayloadItem item;
    item.number = expected;
    // Example: a second line "A2\tdata\tdoc/a.txt" gives item 2, Data, "doc/a.txt". "A3" in that
    // place fails at once.
    if (fields.size() != 3 || fields[0] != QStringLiteral("A%1").arg(expected)) {
      *error = QStringLiteral("manifest line %1 is not item A%1").arg(expected);
      // The first bad line discards every item parsed so far.
      return {};
    }
    if (fields[1] == QLatin1String("exec")) item.kind = PayloadItem::Kind::Executable;
    else if (fields[1] == QLatin1String("data")) item.kind = PayloadItem::Kind::Data;
    else if (fields[1] == QLatin1String("keep")) item.kind = PayloadItem::Kind::Keep;
    else {
      *error = QStringLiteral("manifest item A%1 has the unknown mark %2").arg(expected).arg(fields[1]);
      return {};
    }
    if (!SafeRelativeName(fields[2])) {
      *error = QStringLiteral("manifest item A%1 has the unusable name \"%2\"").arg(expected).arg(fields[2]);
      return {};
    }
    item.name = fields[2];
    items.push_back(item);
  }
  return items;
}

std::vector<PayloadItem> LoadManifest(QString* error) {
  QFile manifest(QStringLiteral(":/payload/manifest"));
  if (!manifest.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("the setup program carries no manifest");
    return {};
  }
  return ParseManifest(manifest.readAll(), error);
}

bool ReadPayloadItem(int number, QByteArray* bytes) {
  // The resource name is built from the number, so item 3 is read from ":/payload/A3".
  QFile item(QStringLiteral(":/payload/A%1").arg(number));
  if (!item.open(QIODevice::ReadOnly)) return false;
  *bytes = item.readAll();
  return true;
}

}  // namespace setup
