#include "platform/write_failure.h"

#include <cerrno>
#include <cstring>

namespace platform {

bool WriteFailure::Recurs() const { return FailureRecursInFolder(errorNumber_); }

bool FailureRecursInFolder(int errorNumber) {
  switch (errorNumber) {
    case ENOSPC:   // the disk is full
    case EDQUOT:   // so is the user's quota
    case EROFS:    // the file system is mounted read-only
    case ENOENT:   // the folder is gone
    case ENOTDIR:  // ... or is a folder no more
    case EACCES:   // the folder may not be written in
    case EPERM:
      return true;
    default:
      return false;
  }
}

std::string SystemErrorText(const std::string& what, const std::string& path, int errorNumber) {
  return what + " \"" + path + "\": " + (errorNumber != 0 ? std::strerror(errorNumber) : "write failed");
}

}  // namespace platform
