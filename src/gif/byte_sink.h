// Where the GIF stream writer puts its bytes: a file or a block of memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gif {

// A sequential byte output. Write either takes all bytes or throws GIFException.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Appends count bytes; throws GIFException when they cannot be written.
  virtual void Write(const std::uint8_t* data, std::size_t count) = 0;
  // Appends one byte.
  void WriteByte(std::uint8_t value) { Write(&value, 1); }
  // Appends a 16-bit value, low byte first (GIF is little-endian).
  void WriteWord(std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
    Write(bytes, 2);
  }
  // Writes count bytes over bytes already written, from offset on, leaving the end where it
  // is (a header finished once the rest is known). Throws GIFException when the sink cannot.
  virtual void Rewrite(std::size_t offset, const std::uint8_t* data, std::size_t count);
};

// Collects everything written in memory.
class MemorySink : public ByteSink {
 public:
  void Write(const std::uint8_t* data, std::size_t count) override { bytes_.insert(bytes_.end(), data, data + count); }
  void Rewrite(std::size_t offset, const std::uint8_t* data, std::size_t count) override;
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Writes to an open stdio stream it does not own; a short write throws GIFException
// naming `displayName` and the system's reason.
class FileSink : public ByteSink {
 public:
  FileSink(std::FILE* file, std::string displayName) : file_(file), name_(std::move(displayName)) {}
  void Write(const std::uint8_t* data, std::size_t count) override;
  // The stream must be seekable (a file, not a pipe).
  void Rewrite(std::size_t offset, const std::uint8_t* data, std::size_t count) override;

 private:
  std::FILE* file_;
  std::string name_;
};

}  // namespace gif
