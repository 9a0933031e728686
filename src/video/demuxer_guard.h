// Which of FFmpeg's demuxers the program lets read a file: every one except those that open
// further files or network addresses named inside the input.
#pragma once

#include <string>

namespace video {

// True when name (FFmpeg's demuxer name, possibly several aliases such as "matroska,webm")
// names a demuxer that opens further files or addresses (playlists, manifests, session
// descriptions, scripts). The program reads only the file the user chose.
bool IsRefusedDemuxer(const char* name);

// Every demuxer this FFmpeg offers except the refused ones, as FFmpeg's format whitelist.
std::string AllowedDemuxerList();

}  // namespace video
