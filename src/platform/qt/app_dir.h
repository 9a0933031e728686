// AppDir: the folder that holds the program, where it finds Setup.ini and Help.CHM.
#pragma once

#include <QString>

namespace platform {

// `folder` with exactly one trailing '/': extra trailing separators are dropped, the root
// stays "/", and an empty folder means the current one ("./").
QString AppDirFrom(const QString& folder);

// The folder of the running executable, ending with exactly one '/'.
QString AppDir();

}  // namespace platform
