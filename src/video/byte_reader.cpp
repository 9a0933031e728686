#include "video/byte_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
}

namespace video {

namespace {

// How long one wait for a pipe's data lasts before the stop check is asked again.
constexpr int kPollMilliseconds = 100;

}  // namespace

FileByteReader::FileByteReader(const std::string& path) {
  // Opening a pipe for reading would wait for its writer; without O_NONBLOCK nothing could
  // stop that wait. Reads below wait in poll() instead, where the stop check is asked.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = AVERROR(errno);
    return;
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    error_ = AVERROR(errno);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    error_ = AVERROR(EISDIR);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  seekable_ = S_ISREG(status.st_mode) || S_ISBLK(status.st_mode);
}

FileByteReader::~FileByteReader() {
  if (fd_ >= 0) ::close(fd_);
}

int FileByteReader::Read(std::uint8_t* buffer, int size, const std::function<bool()>& stop) {
  if (fd_ < 0) return error_ != 0 ? error_ : AVERROR(EBADF);
  for (;;) {
    if (stop && stop()) return AVERROR_EXIT;
    if (!seekable_) {
      // A pipe: wait for data, a closed writer, or the next ask whether to stop. A pipe
      // whose writer has not come yet reports nothing, so waiting goes on.
      pollfd one{fd_, POLLIN, 0};
      const int ready = ::poll(&one, 1, kPollMilliseconds);
      if (ready == 0) continue;
      if (ready < 0) {
        if (errno == EINTR) continue;
        return AVERROR(errno);
      }
    }
    const ssize_t got = ::read(fd_, buffer, static_cast<std::size_t>(size));
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return AVERROR_EOF;
    if (errno == EINTR || errno == EAGAIN) continue;
    return AVERROR(errno);
  }
}

std::int64_t FileByteReader::Seek(std::int64_t offset, int whence) {
  if (fd_ < 0 || !seekable_) return AVERROR(ESPIPE);
  const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return position < 0 ? AVERROR(errno) : static_cast<std::int64_t>(position);
}

std::int64_t FileByteReader::Size() {
  if (fd_ < 0 || !seekable_) return AVERROR(ESPIPE);
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return AVERROR(errno);
  return static_cast<std::int64_t>(status.st_size);
}

int MemoryByteReader::Read(std::uint8_t* buffer, int size, const std::function<bool()>& stop) {
  if (stop && stop()) return AVERROR_EXIT;
  if (position_ >= bytes_.size()) return AVERROR_EOF;
  const std::size_t count = std::min(bytes_.size() - position_, static_cast<std::size_t>(size));
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return static_cast<int>(count);
}

std::int64_t MemoryByteReader::Seek(std::int64_t offset, int whence) {
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<std::int64_t>(position_);
  else if (whence == SEEK_END) base = static_cast<std::int64_t>(bytes_.size());
  else if (whence != SEEK_SET) return AVERROR(EINVAL);
  if ((offset > 0 && base > INT64_MAX - offset)) return AVERROR(EINVAL);
  const std::int64_t target = base + offset;
  if (target < 0) return AVERROR(EINVAL);
  // Past the end is allowed, as for a file; reading there gives the end.
  position_ = static_cast<std::size_t>(target);
  return target;
}

}  // namespace video
