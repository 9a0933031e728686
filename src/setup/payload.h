// The files the setup program carries: a manifest and items A1..An in its Qt resources.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace setup {

struct PayloadItem {
  enum class Kind {
    Executable,  // written with mode 0755
    Data,        // written with mode 0644
    Keep,        // 0644, and a file already there is the user's and stays
  };
  int number = 0;  // item n is the resource A<n>
  QString name;    // relative to the install folder, '/'-separated
  Kind kind = Kind::Data;
};

// The items a manifest lists ("A<n><TAB><mark><TAB><name>" per line, numbered 1, 2, ... in
// order). On a malformed line, an unsafe name (absolute, empty, with "." or ".." parts) or a
// number out of order, returns no items and sets `error`.
std::vector<PayloadItem> ParseManifest(const QByteArray& text, QString* error);

// The manifest of the payload linked into this program.
std::vector<PayloadItem> LoadManifest(QString* error);

// The bytes of item `number`; false when the program carries no such item.
bool ReadPayloadItem(int number, QByteArray* bytes);

}  // namespace setup
