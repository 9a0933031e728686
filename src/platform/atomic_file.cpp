#include "platform/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_NOREPLACE (glibc)
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

// Renames from to to unless to exists, in one step. 0, or -1 with errno (EEXIST when it exists).
int RenameWithoutReplacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // File systems without it say EINVAL; old kernels ENOSYS. Anything else is the answer.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A hard link is made only where no name is; then the temporary name goes.
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  if (errno == EEXIST) return -1;
  // No hard links either (some removable media): claim the name by creating it exclusively,
  // then rename over the claim, which only this program can have made.
  const int claim = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (claim < 0) return -1;
  ::close(claim);
  if (std::rename(from, to) == 0) return 0;
  const int saved = errno;
  ::unlink(to);
  errno = saved;
  return -1;
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  const std::filesystem::path targetPath(target_);
  std::filesystem::path folder = targetPath.parent_path();
  if (folder.empty()) folder = ".";
  // Short whatever the target's name: a name one character below the folder's limit must
  // still work, and the leading dot keeps the unfinished file out of sight.
  std::string pattern = (folder / ".mottlecast-XXXXXX.part").string();
  const int fd = ::mkstemps(pattern.data(), 5);
  if (fd < 0) {
    errorNumber_ = errno;
    error_ = SystemError("Cannot create a file in", folder.string());
    return;
  }
  // mkstemp makes the file private; give it the permissions a normally created file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    errorNumber_ = errno;
    error_ = SystemError("Cannot open", pattern);
    ::close(fd);
    ::unlink(pattern.c_str());
    return;
  }
  tempPath_ = pattern;
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::setPermissions(mode_t mode) {
  if (file_ == nullptr) {
    if (error_.empty()) error_ = "Nothing to write to \"" + target_ + "\"";
    return false;
  }
  if (::fchmod(::fileno(file_), mode) != 0) {
    error_ = SystemError("Cannot set the permissions of", target_);
    return false;
  }
  return true;
}

bool AtomicFile::commit(Existing existing) {
  targetExisted_ = false;
  if (file_ == nullptr) {
    if (error_.empty()) error_ = "Nothing to write to \"" + target_ + "\"";
    return false;
  }
  const bool writeFailed = std::ferror(file_) != 0;
  const bool flushFailed = std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0;
  const bool closeFailed = std::fclose(file_) != 0;
  file_ = nullptr;
  if (writeFailed || flushFailed || closeFailed) {
    errorNumber_ = errno;
    error_ = SystemError("Cannot write", target_);
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
  }
  const int renamed = existing == Existing::Replace ? std::rename(tempPath_.c_str(), target_.c_str())
                                                    : RenameWithoutReplacing(tempPath_.c_str(), target_.c_str());
  if (renamed != 0) {
    errorNumber_ = errno;
    targetExisted_ = existing == Existing::Keep && errno == EEXIST;
    error_ = targetExisted_ ? "\"" + target_ + "\" already exists" : SystemError("Cannot replace", target_);
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
  }
  tempPath_.clear();
  return true;
}

void AtomicFile::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace platform
