// Where the decoder reads a file's bytes from: a local file (which may be a pipe that blocks)
// or a block of memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace video {

// A stream of bytes with FFmpeg's reading conventions. Results are byte counts, or negative
// AVERROR codes: AVERROR_EOF at the end, AVERROR_EXIT once the stop check said stop.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads 1 to size bytes into buffer; waits for a pipe's writer, asking stop() in between.
  virtual int Read(std::uint8_t* buffer, int size, const std::function<bool()>& stop) = 0;
  // Moves to offset from whence (SEEK_SET, SEEK_CUR, SEEK_END); the new position, or negative.
  virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;
  // Total size in bytes, or negative when unknown.
  virtual std::int64_t Size() = 0;
  // False for pipes: only forward reading works.
  virtual bool Seekable() const = 0;
};

// A local file opened once for reading, without waiting even when it is a pipe with no writer
// yet. Reads from pipes wait at most 100 ms at a time between asks whether to stop.
class FileByteReader : public ByteReader {
 public:
  // Opens path; error() tells why when it could not.
  explicit FileByteReader(const std::string& path);
  ~FileByteReader() override;
  FileByteReader(const FileByteReader&) = delete;
  FileByteReader& operator=(const FileByteReader&) = delete;

  // 0 when open, else the negative AVERROR code of the failed open.
  int error() const { return error_; }

  int Read(std::uint8_t* buffer, int size, const std::function<bool()>& stop) override;
  std::int64_t Seek(std::int64_t offset, int whence) override;
  std::int64_t Size() override;
  bool Seekable() const override { return seekable_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  bool seekable_ = false;
};

// The bytes of a block of memory (copied), read as a seekable file.
class MemoryByteReader : public ByteReader {
 public:
  MemoryByteReader(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}

  int Read(std::uint8_t* buffer, int size, const std::function<bool()>& stop) override;
  std::int64_t Seek(std::int64_t offset, int whence) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  bool Seekable() const override { return true; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace video
