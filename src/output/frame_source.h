// Where the conversion engine reads decoded frames from: the video decoder, or a test double.
#pragma once

#include "platform/picture.h"
#include "platform/timing.h"

namespace output {

// The part of the video source that extraction and generation drive. Both seek first and
// then decode forward, so they never rely on where another caller left the reader.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Positions the reader at a key frame near `time`; callers ignore the result, as the decoder
  // allows, and find where it landed from the pictures' times.
  virtual bool Seek(platform::Microseconds time) = 0;
  // The same, asking for the key frame at or before `time` where the source can tell; by
  // default as Seek. Callers check where it landed all the same.
  virtual bool SeekAtOrBefore(platform::Microseconds time) { return Seek(time); }
  // Decodes the next picture; true when a new one is held.
  virtual bool DecodeNextFrame() = 0;
  // True once reading hit the end of the input (cleared by Seek).
  virtual bool EndOfStream() const = 0;
  // Copies the held picture into `picture` as a 32-bit picture of the clip's size.
  virtual bool CopyFrameTo(platform::Picture& picture) = 0;
  // When the held picture is shown, from the stream's start; NoTimestamp when the source does
  // not know (the stepping then counts pictures at the clip's frame rate).
  virtual platform::Microseconds FrameTime() const { return platform::NoTimestamp; }
};

}  // namespace output
