/*
 * Keeps bytes in a temporary file beneath folder_ whose name, if it has one at all, is gone at
 * once: the constructor tries an unnamed O_TMPFILE file first and otherwise creates a uniquely
 * named file and unlinks it immediately, so only fd_ reaches the data. Append writes at the end,
 * tracked in size_, with pwrite, and ReadAt reads at any offset with pread, so neither depends on
 * a shared file position. Both retry on EINTR and loop over short transfers, and turn failures
 * into exceptions that name the folder and the errno.
 */
#include "platform/scratch_file.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

#include "platform/write_failure.h"

namespace platform {

ScratchFile::ScratchFile(const std::string& folder) : folder_(folder.empty() ? "." : folder) {
  // A file without a name where the file system allows it; else a named one, unlinked at once.
  fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  std::string pattern = folder_ + "/.mottlecast-XXXXXX.part";
  // The 5 is the length of ".part": mkostemps fills in the six X characters just before that
  // suffix.
  fd_ = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    throw WriteFailure(SystemErrorText("Cannot create a file in", folder_, error), error);
  }
  ::unlink(pattern.c_str());
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ScratchFile::Append(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const ssize_t written = ::pwrite(fd_, bytes, count, static_cast<off_t>(size_));
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so it is reported as ENOSPC.
    if (written <= 0) {
      const int error = written < 0 ? errno : ENOSPC;
      throw WriteFailure(SystemErrorText("Cannot write a temporary file in", folder_, error), error);
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
    size_ += static_cast<std::uint64_t>(written);
  }
}

void ScratchFile::ReadAt(std::uint64_t offset, void* data, std::size_t count) const {
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (count > 0) {
    const ssize_t got = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // A read of zero bytes means the range ran past the end of the file; it is reported as EIO.
    if (got <= 0) throw std::runtime_error(SystemErrorText("Cannot read the temporary file in", folder_, got < 0 ? errno : EIO));
    bytes += got;
    count -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
}

}  // namespace platform
