/*
 * Gives the base sink a Rewrite that always refuses, and gives the memory and stdio sinks real
 * writes and rewrites. MemorySink overwrites bytes inside its vector; FileSink seeks back to the
 * offset and then returns to the end. Each failure throws GIFException.
 */
#include "gif/byte_sink.h"

#include <cerrno>
#include <cstring>
#include <sys/types.h>

#include "gif/gif_exception.h"

namespace gif {

void ByteSink::Rewrite(std::size_t, const std::uint8_t*, std::size_t) {
  throw GIFException("This output cannot go back to finish what it wrote first");
}

void MemorySink::Rewrite(std::size_t offset, const std::uint8_t* data, std::size_t count) {
  // The range is checked without adding offset and count, so a huge count cannot wrap around and
  // pass the check.
  if (offset > bytes_.size() || count > bytes_.size() - offset) throw GIFException("Rewrite past the end of the output");
  std::copy_n(data, count, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void FileSink::Write(const std::uint8_t* data, std::size_t count) {
  if (count == 0) return;
  // errno is cleared first so that a short write which sets no errno reports "write failed" and
  // not an older, unrelated reason.
  errno = 0;
  if (std::fwrite(data, 1, count, file_) != count) {
    const int err = errno;
    throw GIFException("Cannot write \"" + name_ + "\": " + (err != 0 ? std::strerror(err) : "write failed"));
  }
}

void FileSink::Rewrite(std::size_t offset, const std::uint8_t* data, std::size_t count) {
  errno = 0;
  // The current position is saved and restored after the overwrite, so later Write calls keep
  // appending at the end; a failure at any of the four steps throws.
  const off_t end = ::ftello(file_);
  const bool done = end >= 0 && ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                    std::fwrite(data, 1, count, file_) == count && ::fseeko(file_, end, SEEK_SET) == 0;
  if (!done) {
    const int err = errno;
    throw GIFException("Cannot write \"" + name_ + "\": " + (err != 0 ? std::strerror(err) : "write failed"));
  }
}

}  // namespace gif
