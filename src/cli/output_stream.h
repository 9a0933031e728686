// Standard output as a stream that remembers why a write failed, so that a lost path, fact or
// report (a full disk, a closed file) is reported with its cause.
#pragma once

#include <streambuf>
#include <vector>

namespace cli {

// A buffered stream buffer over a file descriptor. A failed write makes the stream fail and
// keeps the first failure's errno; nothing more is written after it.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd, std::size_t size = 64 * 1024);
  ~DescriptorBuffer() override;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  // The errno of the first write that failed; 0 while every write succeeded.
  int error() const { return error_; }
  // Writes what is buffered and closes the descriptor, whose close may report a failure of
  // its own; false (with error()) when anything failed.
  bool close();

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();

  int fd_;
  std::vector<char> buffer_;
  int error_ = 0;
};

}  // namespace cli
