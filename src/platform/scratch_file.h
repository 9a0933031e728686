// A temporary file for data too large to hold in memory while a run goes on: made in a given
// folder (beside the output, on the disk that is to hold it) and without a name from the
// start, so it leaves nothing behind however the program ends, even when it is killed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class ScratchFile {
 public:
  // Makes the file in folder; throws WriteFailure (naming the folder and the system's reason)
  // when it cannot be made.
  explicit ScratchFile(const std::string& folder);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Appends count bytes; throws WriteFailure when they cannot all be written (a full disk).
  void Append(const void* data, std::size_t count);
  // Reads count bytes from offset, which with count must lie within Size(); throws
  // std::runtime_error when they cannot be read.
  void ReadAt(std::uint64_t offset, void* data, std::size_t count) const;
  // Bytes appended so far.
  std::uint64_t Size() const { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string folder_;
};

}  // namespace platform
