// Writing installed files so that a failure never leaves a truncated file in place of a good one.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace setup {

inline constexpr mode_t kExecutableMode = 0755;
inline constexpr mode_t kDataMode = 0644;

// Writes `bytes` to `path` with exactly `mode` through platform::AtomicFile (a temporary file
// beside it, renamed over it). Returns an empty text on success, else the reason; the
// temporary file is then gone and any earlier file at `path` is untouched.
QString WriteInstalledFile(const QString& path, const QByteArray& bytes, mode_t mode);

}  // namespace setup
