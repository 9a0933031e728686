#include "platform/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  const std::filesystem::path targetPath(target_);
  std::filesystem::path folder = targetPath.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + targetPath.filename().string() + ".part-XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    error_ = SystemError("Cannot create a file in", folder.string());
    return;
  }
  // mkstemp makes the file private; give it the permissions a normally created file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    error_ = SystemError("Cannot open", pattern);
    ::close(fd);
    ::unlink(pattern.c_str());
    return;
  }
  tempPath_ = pattern;
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::commit() {
  if (file_ == nullptr) {
    if (error_.empty()) error_ = "Nothing to write to \"" + target_ + "\"";
    return false;
  }
  const bool writeFailed = std::ferror(file_) != 0;
  const bool flushFailed = std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0;
  const bool closeFailed = std::fclose(file_) != 0;
  file_ = nullptr;
  if (writeFailed || flushFailed || closeFailed) {
    error_ = SystemError("Cannot write", target_);
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
  }
  if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    error_ = SystemError("Cannot replace", target_);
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
