#include "platform/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>

#include <dirent.h>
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

// The temporary files' name: kPrefix, six of mkstemp's letters and digits, kSuffix.
constexpr std::string_view kPrefix = ".mottlecast-";
constexpr std::string_view kSuffix = ".part";
constexpr long long kStaleSeconds = 24 * 3600;

bool IsTemporaryName(std::string_view name) {
  if (name.size() != kPrefix.size() + 6 + kSuffix.size()) return false;
  if (name.substr(0, kPrefix.size()) != kPrefix || name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
  for (const char c : name.substr(kPrefix.size(), 6)) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letter) return false;
  }
  return true;
}

// Sweeps each folder once in the life of the program.
void SweepOnce(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    std::lock_guard lock(mutex);
    if (!swept.insert(folder).second) return;
  }
  AtomicFile::RemoveStaleTemporaries(folder, kStaleSeconds);
}

}  // namespace

void AtomicFile::RemoveStaleTemporaries(const std::string& folder, long long maxAgeSeconds) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* entries = ::fdopendir(dirFd);
  if (entries == nullptr) {
    ::close(dirFd);
    return;
  }
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(entries)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    struct stat status {};
    // The entry itself, never what a link leads to; only a file of this user's.
    if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) continue;
    if (now - status.st_mtime < maxAgeSeconds) continue;  // a run may still be writing it
    ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(entries);  // closes dirFd too
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  const std::filesystem::path targetPath(target_);
  std::filesystem::path folder = targetPath.parent_path();
  if (folder.empty()) folder = ".";
  SweepOnce(folder.string());
  // Short whatever the target's name: a name one character below the folder's limit must
  // still work, and the leading dot keeps the unfinished file out of sight.
  std::string pattern = (folder / (std::string(kPrefix) + "XXXXXX" + std::string(kSuffix))).string();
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
