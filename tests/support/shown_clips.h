// Clips whose pictures are shown otherwise than they are stored, made on demand with the ffmpeg
// tool (kept in the test data folder like every fixture): turned or mirrored by a display
// matrix, anamorphic, HDR, interlaced. Each comes with ffmpeg's own rendering of it as a plain
// clip (lossless, square pixels, SDR, progressive), to compare picture for picture.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// 128 x 72 lossless H.264 (4:4:4, BT.709), 25 fps, 6 pictures, a key frame every 3: the
// stored pictures the turned clips below turn. Without subsampled colour, turning the stored
// picture and turning the RGB picture give the same pixels.
std::string UprightClip();
inline constexpr int kUprightFrames = 6;
// The same pictures in 4:2:0, whose colour samples lie between the pixels.
std::string Upright420Clip();

// The stream of source (UprightClip or Upright420Clip) in an MP4 whose track matrix is (a b; c d)
// (each -1, 0 or 1): points map to (a x + c y, b x + d y). The eight matrices are the eight
// turns and mirrors.
std::string ClipWithMatrix(int a, int b, int c, int d, const std::string& source = UprightClip());
// UprightClip copied with the ffmpeg tool's rotate tag, which it writes as a display matrix.
std::string ClipTaggedRotate(int degrees);

// testsrc2 at width x height, lossless H.264 4:2:0 (BT.709), 3 pictures, stored with pixels
// aspectNum / aspectDen as wide as they are high.
std::string AnamorphicClip(int width, int height, int aspectNum, int aspectDen);

// 256 x 144 10-bit 4:2:0 HEVC (lossless), BT.2020, "smpte2084" (PQ) or "arib-std-b67" (HLG):
// testsrc2's SDR picture with its white at HDR reference white (203 cd/m2). 3 pictures.
std::string HdrClip(const std::string& transfer);
// The SDR picture the HDR clips were made from: 256 x 144 RGB, 3 bytes a pixel, top row first.
std::vector<unsigned char> HdrClipSource();

// 160 x 120, 25 pictures a second of two fields each from 50 fps testsrc2 (top field first),
// interlaced lossless H.264; 10 pictures.
std::string InterlacedClip();
inline constexpr int kInterlacedFrames = 10;

// ffmpeg's rendering of source through the filter chain (applied with autorotate off), as a
// lossless FFV1 clip of pixelFormat without any display matrix, aspect or field tags.
std::string RenderedByFfmpeg(const std::string& source, const std::string& chain, const std::string& pixelFormat);
// The same, with the ffmpeg tool's own reading of the display matrix (autorotate) and no chain,
// in source's pixel format.
std::string AutorotatedByFfmpeg(const std::string& source);

}  // namespace testsupport
