// Small media files for the decoder tests, made with the ffmpeg tool on first use.
#pragma once

#include <string>
#include <vector>

namespace videotest {

// 160 x 120 H.264 with B-frames, 25 fps, 2 s (50 pictures), a key frame every 12 pictures.
std::string Bars25();
inline constexpr int kBars25Frames = 50;
inline constexpr int kBars25KeyInterval = 12;

// Bars25 in an MPEG transport stream, whose video starts at a positive time (1.4 s).
std::string Bars25Ts();

// 160 x 120 H.264 at 30000/1001 fps, 1 s (30 pictures), with an AAC audio stream after the video,
// tagged: title "Mottlecast test", artist "Tester", album "Album", comment "Comment", genre
// "Genre", copyright "Nobody", date 2024, track 3, created 2024-05-06T07:08:09Z.
std::string Ntsc();
inline constexpr int kNtscFrames = 30;

// A raw H.264 elementary stream: its pictures carry no time.
std::string RawH264();
// One second of a sine tone, no video.
std::string AudioOnly();
// A folder of three numbered 48 x 32 PNG pictures (img001.png to img003.png) and one 20 x 10
// PNG picture whose name is their pattern, "img%03d.png"; returns that picture's path. FFmpeg
// reads such a name with its "image2" demuxer.
std::string PatternNamedPicture();
// The same numbered pictures without the one named like their pattern; returns the pattern.
std::string NumberedPicturesPattern();
// 64 x 48, lossless (FFV1, 8-bit RGB): top half colour 0x3366CC, bottom half 0xCC9933; 5 pictures.
std::string TwoBands();
// 64 x 48 H.264 (4:2:0) of the solid colour 0x3366CC; 5 pictures.
std::string SolidYuv();

// Writes bytes to a new file in a fresh folder and returns its path.
std::string WriteFile(const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace videotest

namespace videotest {

// A clip of one flat colour (0x3366CC, 3 pictures) at the given size: lossless H.264 4:2:0 when
// both sides are even, FFV1 4:2:0 otherwise (H.264 4:2:0 needs even sides).
std::string FlatClip(int width, int height);

}  // namespace videotest
