#include "video_fixtures.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "clips.h"

namespace videotest {

namespace fs = std::filesystem;

std::string Bars25() {
  return testsupport::MakeClip("video-bars25.mp4",
                               {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-pix_fmt", "yuv420p",
                                "-c:v", "libx264", "-preset", "veryfast", "-bf", "3", "-g", "12", "-sc_threshold", "0"});
}

std::string Bars25Ts() { return testsupport::MakeClip("video-bars25.ts", {"-i", Bars25(), "-c", "copy"}); }

std::string Ntsc() {
  return testsupport::MakeClip(
      "video-ntsc-tagged.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30000/1001:duration=1", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-g", "15",
       "-c:a", "aac", "-map", "0:v", "-map", "1:a", "-metadata", "title=Mottlecast test", "-metadata", "artist=Tester",
       "-metadata", "album=Album", "-metadata", "comment=Comment", "-metadata", "genre=Genre", "-metadata",
       "copyright=Nobody", "-metadata", "date=2024", "-metadata", "track=3", "-metadata",
       "creation_time=2024-05-06T07:08:09Z"});
}

std::string RawH264() {
  return testsupport::MakeClip("video-raw.h264", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1",
                                                  "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast",
                                                  "-f", "h264"});
}

std::string AudioOnly() {
  return testsupport::MakeClip("video-tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"});
}

namespace {

// A folder made once under the test data folder by running make(work folder) in a fresh
// folder and renaming it into place (another test process may win the race; same content).
std::string MakeFolder(const std::string& name, void (*make)(const std::string&)) {
  const fs::path folder = fs::path(testsupport::TestDataDir()) / name;
  if (!fs::exists(folder)) {
    const std::string work = testsupport::MakeTempDir(name);
    make(work);
    std::error_code error;
    fs::rename(work, folder, error);
  }
  return folder.string();
}

void RunFfmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-v", "error"};
  argv.insert(argv.end(), args.begin(), args.end());
  const testsupport::RunResult run = testsupport::Run(argv);
  if (run.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + run.err);
}

void MakeNumbered(const std::string& work) {
  // "-f image2" writes numbered files from the pattern; the literal name is written apart.
  RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=48x32:rate=25", "-frames:v", "3", "-start_number", "1", "-f",
             "image2", work + "/img%03d.png"});
}

}  // namespace

std::string PatternNamedPicture() {
  const std::string folder = MakeFolder("video-pattern-named", [](const std::string& work) {
    MakeNumbered(work);
    // "-update 1" writes one picture under exactly the name given.
    RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:size=20x10", "-frames:v", "1", "-update", "1", "-f", "image2",
               work + "/img%03d.png"});
  });
  return folder + "/img%03d.png";
}

std::string NumberedPicturesPattern() {
  return MakeFolder("video-numbered", MakeNumbered) + "/img%03d.png";
}

std::string TwoBands() {
  // The colours are made as RGB from the start, so no step of the fixture rounds them.
  return testsupport::MakeClip("video-two-bands-rgb.mkv",
                               {"-f", "lavfi", "-i",
                                "color=c=0x3366CC:s=64x24:r=25:d=0.2,format=bgr0[a];"
                                "color=c=0xCC9933:s=64x24:r=25:d=0.2,format=bgr0[b];[a][b]vstack",
                                "-pix_fmt", "bgr0", "-c:v", "ffv1"});
}

std::string SolidYuv() {
  return testsupport::MakeClip("video-solid.mp4",
                               {"-f", "lavfi", "-i", "color=c=0x3366CC:size=64x48:rate=25:duration=0.2", "-pix_fmt",
                                "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-qp", "0"});
}

std::string FlatClip(int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const bool even = width % 2 == 0 && height % 2 == 0;
  // The colour is made in 4:2:0 at even sides and then cut to size in 4:2:0, since the
  // RGB-to-4:2:0 step of the ffmpeg tool gets the last chroma samples of odd sides wrong. The
  // cut would widen the pixels to keep the picture's proportion; they stay square.
  const std::string evenSize = std::to_string(width + width % 2) + "x" + std::to_string(height + height % 2);
  std::vector<std::string> args = {"-f", "lavfi", "-i",
                                   "color=c=0x3366CC:size=" + evenSize + ":rate=25:duration=0.12,format=yuv420p,scale=" +
                                       std::to_string(width) + ":" + std::to_string(height) + ",setsar=1"};
  if (even) {
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-qp", "0"});
  } else {
    args.insert(args.end(), {"-c:v", "ffv1"});
  }
  return testsupport::MakeClip("video-flat-square-" + size + (even ? ".mp4" : ".mkv"), args);
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const fs::path path = fs::path(testsupport::MakeTempDir("video")) / name;
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
  return path.string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace videotest
