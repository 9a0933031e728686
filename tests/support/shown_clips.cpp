/*
 * Makes the display-transform fixtures with the ffmpeg tool through MakeClip, so each is built
 * once under its name and then reused. The upright clips are the base. ClipWithMatrix patches
 * their MP4 track matrix and stores the result with WriteOnce, and ClipTaggedRotate stream-copies
 * them with a rotate tag. The two RenderedBy functions turn any clip into a plain FFV1 clip for
 * comparison.
 */
#include "shown_clips.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "clips.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Writes bytes as `name` in the test data folder unless it is there (written aside, renamed).
std::string WriteOnce(const std::string& name, const std::vector<unsigned char>& bytes) {
  const fs::path target = fs::path(TestDataDir()) / name;
  if (fs::exists(target)) return target.string();
  // The copy is written in a fresh folder under the data folder, so no two writers share a
  // temporary name and the rename stays within one file system. The error_code form keeps a failed
  // rename from throwing, and the target path is returned either way.
  const fs::path temp = fs::path(MakeTempDir("matrix")) / name;
  std::ofstream(temp, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  std::error_code error;
  fs::rename(temp, target, error);
  return target.string();
}

// Stores the value's two's-complement bits most significant byte first, as MP4 fields are stored.
// For example, -1 * 65536 becomes FF FF 00 00.
void PutBigEndian(std::vector<unsigned char>& bytes, std::size_t at, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(bits >> (24 - 8 * i));
}

}  // namespace

namespace {

std::string Upright(const std::string& pixelFormat) {
  // 25 pictures a second for 0.24 s gives the 6 pictures. -qp 0 makes libx264 lossless, -g 3
  // places a key frame every 3 pictures, and -bf 0 leaves out B pictures.
  return MakeClip("shown-upright-" + pixelFormat + ".mp4",
                  {"-f", "lavfi", "-i", "testsrc2=size=128x72:rate=25:duration=0.24", "-pix_fmt", pixelFormat,
                   "-colorspace", "bt709", "-color_range", "tv", "-c:v", "libx264", "-qp", "0", "-g", "3", "-bf", "0"});
}

}  // namespace

std::string UprightClip() { return Upright("yuv444p"); }
std::string Upright420Clip() { return Upright("yuv420p"); }

std::string ClipWithMatrix(int a, int b, int c, int d, const std::string& source) {
  // The source's stem is part of the name, so one matrix applied to the 4:4:4 clip and to the
  // 4:2:0 clip yields two separate files.
  const std::string name = fs::path(source).stem().string() + "-matrix_" + std::to_string(a) + "_" +
                           std::to_string(b) + "_" + std::to_string(c) + "_" + std::to_string(d) + ".mp4";
  std::vector<unsigned char> bytes = ReadFileBytes(source);
  // The track header holds the identity matrix a = d = 1.0 (16.16), w = 1.0 (2.30).
  static constexpr std::array<unsigned char, 36> kIdentity = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0};
  static constexpr std::array<unsigned char, 4> kTrackHeader = {'t', 'k', 'h', 'd'};
  const auto track = std::search(bytes.begin(), bytes.end(), kTrackHeader.begin(), kTrackHeader.end());
  // The identity is searched for only from the first tkhd tag onward.
  const auto matrix = std::search(track, bytes.end(), kIdentity.begin(), kIdentity.end());
  if (track == bytes.end() || matrix == bytes.end()) throw std::runtime_error("no track matrix in the upright clip");
  const std::size_t at = static_cast<std::size_t>(matrix - bytes.begin());
  // MP4 matrix entries a to d are 16.16 fixed point, so 1 and -1 become 65536 and -65536. Offsets
  // 0, 4, 12 and 16 are the a, b, c and d slots of the nine-value matrix. The third value and the
  // last row are left as they were.
  PutBigEndian(bytes, at + 0, a * 65536);
  PutBigEndian(bytes, at + 4, b * 65536);
  PutBigEndian(bytes, at + 12, c * 65536);
  PutBigEndian(bytes, at + 16, d * 65536);
  return WriteOnce(name, bytes);
}

std::string ClipTaggedRotate(int degrees) {
  const std::string source = UprightClip();
  // -c copy keeps the coded pictures, so this clip differs from UprightClip only in its tag.
  return MakeClip(fs::path(source).stem().string() + "-rotate" + std::to_string(degrees) + ".mp4",
                  {"-i", source, "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(degrees)});
}

std::string AnamorphicClip(int width, int height, int aspectNum, int aspectDen) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string aspect = std::to_string(aspectNum) + "/" + std::to_string(aspectDen);
  // setsar's max bounds the numerator and denominator when the ratio is reduced. With the larger
  // term as the bound, 4/3 stays 4/3. 0.12 s at 25 fps gives 3 pictures.
  return MakeClip("shown-anamorphic-" + size + "-" + std::to_string(aspectNum) + "-" + std::to_string(aspectDen) + ".mp4",
                  {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25:duration=0.12", "-vf",
                   "setsar=r=" + aspect + ":max=" + std::to_string(std::max(aspectNum, aspectDen)), "-pix_fmt",
                   "yuv420p", "-colorspace", "bt709", "-color_range", "tv", "-c:v", "libx264", "-qp", "0"});
}

std::string HdrClip(const std::string& transfer) {
  // The SDR picture is taken to linear light with 1.0 at 203 cd/m2 and coded with the HDR
  // transfer at that scale, as BT.2408 places SDR white in HDR.
  return MakeClip("shown-hdr-" + transfer + ".mp4",
                  {"-f", "lavfi", "-i", "testsrc2=size=256x144:rate=25:duration=0.12", "-vf",
                   "format=rgb24,format=gbrp,zscale=pin=bt709:tin=bt709:min=gbr:rin=pc:p=bt2020:t=linear:npl=203,"
                   "format=gbrpf32le,zscale=t=" + transfer + ":npl=203:m=bt2020nc:r=tv,format=yuv420p10le",
                   "-c:v", "libx265", "-x265-params", "lossless=1:log-level=error", "-color_primaries", "bt2020",
                   "-color_trc", transfer, "-colorspace", "bt2020nc", "-color_range", "tv"});
}

std::vector<unsigned char> HdrClipSource() {
  // One testsrc2 picture in packed RGB, 256 * 144 * 3 = 110592 bytes.
  const std::string path = MakeClip("shown-hdr-source.rgb", {"-f", "lavfi", "-i", "testsrc2=size=256x144:rate=25",
                                                             "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo"});
  return ReadFileBytes(path);
}

std::string InterlacedClip() {
  // 50 fps for 0.4 s gives 20 input pictures. interlace weaves each pair into one picture of two
  // fields, which halves the rate to 25 and yields 10 pictures. +ildct+ilme make libx264 code them
  // as interlaced.
  return MakeClip("shown-interlaced.mp4",
                  {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=50:duration=0.4", "-vf",
                   "interlace=scan=tff:lowpass=0,setfield=tff", "-pix_fmt", "yuv420p", "-colorspace", "bt709",
                   "-color_range", "tv", "-c:v", "libx264", "-qp", "0", "-flags", "+ildct+ilme"});
}

std::string RenderedByFfmpeg(const std::string& source, const std::string& chain, const std::string& pixelFormat) {
  // Named by what it holds, so every test asking for the same rendering shares one file.
  char key[32];
  // The hash covers only the chain and pixel format, and the source's stem completes the name.
  // setsar=1 and setfield=prog are appended so the output is tagged square and progressive; an
  // empty chain gives just those two.
  std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>{}(chain + "|" + pixelFormat));
  const std::string full = chain.empty() ? "setsar=1,setfield=prog" : chain + ",setsar=1,setfield=prog";
  return MakeClip("shown-ffmpeg-" + fs::path(source).stem().string() + "-" + key + ".mkv",
                  {"-noautorotate", "-i", source, "-vf", full, "-pix_fmt", pixelFormat, "-c:v", "ffv1", "-map_metadata",
                   "-1"});
}

std::string AutorotatedByFfmpeg(const std::string& source) {
  // ffmpeg autorotates by default, so leaving out -noautorotate lets the tool apply the display
  // matrix itself. Without -pix_fmt, the tool chooses the output format.
  return MakeClip("shown-ffmpeg-" + fs::path(source).stem().string() + "-autorotated.mkv",
                  {"-i", source, "-vf", "setsar=1", "-c:v", "ffv1", "-map_metadata", "-1"});
}

}  // namespace testsupport
