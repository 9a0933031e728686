#include "video/demuxer_guard.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace video {

namespace {

constexpr const char* kRefusedDemuxers[] = {"hls", "dash", "concat", "imf", "sdp", "rtp", "rtsp",
                                            "sap", "avisynth", "vapoursynth"};

}  // namespace

bool IsRefusedDemuxer(const char* name) {
  if (!name) return false;
  // A demuxer name may list several aliases ("matroska,webm"); refuse if any is refused.
  std::string names = name;
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    const std::string one = names.substr(start, end - start);
    for (const char* refused : kRefusedDemuxers) {
      if (one == refused) return true;
    }
    start = end + 1;
  }
  return false;
}

std::string AllowedDemuxerList() {
  std::string list;
  void* state = nullptr;
  while (const AVInputFormat* format = av_demuxer_iterate(&state)) {
    if (IsRefusedDemuxer(format->name)) continue;
    if (!list.empty()) list += ',';
    list += format->name;
  }
  return list;
}

}  // namespace video
