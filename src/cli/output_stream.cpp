#include "cli/output_stream.h"

#include <cerrno>

#include <unistd.h>

namespace cli {

DescriptorBuffer::DescriptorBuffer(int fd, std::size_t size) : fd_(fd), buffer_(size) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::~DescriptorBuffer() { Drain(); }

bool DescriptorBuffer::Drain() {
  const char* from = pbase();
  const char* const end = pptr();
  while (error_ == 0 && from < end) {
    const ssize_t n = ::write(fd_, from, static_cast<std::size_t>(end - from));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    from += n;
  }
  // After a failure the rest is dropped: it could not be where it belongs anyway.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() { return Drain() ? 0 : -1; }

bool DescriptorBuffer::close() {
  if (fd_ < 0) return error_ == 0;
  if (!Drain()) return false;
  const int fd = fd_;
  fd_ = -1;
  // A descriptor the program was started without (EBADF) had nothing to keep.
  if (::close(fd) != 0 && errno != EBADF && errno != EINTR) error_ = errno;
  return error_ == 0;
}

}  // namespace cli
