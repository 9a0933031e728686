#include "gif/byte_sink.h"

#include <cerrno>
#include <cstring>

#include "gif/gif_exception.h"

namespace gif {

void FileSink::Write(const std::uint8_t* data, std::size_t count) {
  if (count == 0) return;
  errno = 0;
  if (std::fwrite(data, 1, count, file_) != count) {
    const int err = errno;
    throw GIFException("Cannot write \"" + name_ + "\": " + (err != 0 ? std::strerror(err) : "write failed"));
  }
}

}  // namespace gif
