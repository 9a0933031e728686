// Where an animation writer's bytes go: a temporary file renamed into place at the end, or memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class AtomicFile;
}

namespace output {

// A sequential output that may go back to patch bytes already written (APNG's frame count).
// Every failure throws AnimationError naming the file and the system's reason.
class AnimationOutput {
 public:
  // Through platform::AtomicFile beside `path`; throws AnimationError when it cannot be created.
  AnimationOutput(const std::string& path, bool mayReplace);
  // In memory (Bytes()).
  AnimationOutput();
  // Over an open stream it does not own, named `displayName` in messages; Commit only flushes it.
  AnimationOutput(std::FILE* stream, std::string displayName);
  ~AnimationOutput();
  AnimationOutput(const AnimationOutput&) = delete;
  AnimationOutput& operator=(const AnimationOutput&) = delete;

  // Appends count bytes.
  void Write(const void* data, std::size_t count);
  // Replaces count bytes at offset (all of them written before) and goes back to the end.
  void Overwrite(std::uint64_t offset, const void* data, std::size_t count);
  // Bytes written so far.
  std::uint64_t Size() const { return size_; }

  // Completes the file: flushed, synced and renamed into place.
  void Commit();
  // Removes the temporary file (nothing happens to the target); memory is freed.
  void Discard();

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  [[noreturn]] void ThrowWriteError(int error) const;

  std::unique_ptr<platform::AtomicFile> file_;
  std::FILE* stream_ = nullptr;
  std::string name_;
  bool mayReplace_ = true;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace output
