/*
 * Collects an animation writer's bytes in one of three sinks: an AtomicFile's stream, a borrowed
 * stream, or memory when no stream is set. Write appends and advances size_, and Overwrite patches
 * bytes already counted. Commit finishes the sink. The destructor discards anything left.
 */
#include "output/animation_output.h"

#include <cerrno>
#include <cstring>

#include "output/animation_writer.h"
#include "platform/atomic_file.h"

namespace output {

AnimationOutput::AnimationOutput(const std::string& path, bool mayReplace)
    : file_(std::make_unique<platform::AtomicFile>(path)), name_(path), mayReplace_(mayReplace) {
  // A temporary file that fails to open throws at once, so stream_ never holds an unopened handle.
  if (!file_->isOpen()) throw AnimationError(file_->error());
  stream_ = file_->file();
}

AnimationOutput::AnimationOutput() = default;

AnimationOutput::AnimationOutput(std::FILE* stream, std::string displayName)
    : stream_(stream), name_(std::move(displayName)) {}

AnimationOutput::~AnimationOutput() { Discard(); }

void AnimationOutput::ThrowWriteError(int error) const {
  // An errno of 0 gives the generic "write failed".
  throw AnimationError("Cannot write \"" + name_ + "\": " + (error != 0 ? std::strerror(error) : "write failed"));
}

void AnimationOutput::Write(const void* data, std::size_t count) {
  // An empty write changes nothing, not even size_.
  if (count == 0) return;
  if (stream_ == nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
  } else {
    // errno is cleared first, so a short write that sets no error reports "write failed" instead
    // of a stale reason.
    errno = 0;
    if (std::fwrite(data, 1, count, stream_) != count) ThrowWriteError(errno);
  }
  size_ += count;
}

void AnimationOutput::Overwrite(std::uint64_t offset, const void* data, std::size_t count) {
  // Only counted bytes may be patched: with size_ 100, offset 96 passes with count 4 and throws
  // with count 5.
  if (offset + count > size_) throw AnimationError("Cannot write \"" + name_ + "\": a patch past its end");
  if (stream_ == nullptr) {
    std::memcpy(bytes_.data() + offset, data, count);
    return;
  }
  errno = 0;
  if (std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0) ThrowWriteError(errno);
  if (std::fwrite(data, 1, count, stream_) != count) ThrowWriteError(errno);
  // Seeking back to the end keeps later Writes appending.
  if (std::fseek(stream_, 0, SEEK_END) != 0) ThrowWriteError(errno);
}

void AnimationOutput::Commit() {
  // Without an AtomicFile, only a borrowed stream is flushed and checked for errors; memory needs
  // nothing.
  if (file_ == nullptr) {
    errno = 0;
    if (stream_ != nullptr && (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)) ThrowWriteError(errno);
    return;
  }
  // stream_ is cleared before committing, so the file is reached only through file_ from here on.
  stream_ = nullptr;
  const bool committed = file_->commit(mayReplace_ ? platform::AtomicFile::Existing::Replace
                                                   : platform::AtomicFile::Existing::Keep);
  if (!committed) throw AnimationError(file_->error());
}

void AnimationOutput::Discard() {
  if (file_ != nullptr) {
    file_->discard();
    stream_ = nullptr;
  }
  // Swapping with an empty vector releases the memory, not just the contents.
  std::vector<std::uint8_t>().swap(bytes_);
}

}  // namespace output
