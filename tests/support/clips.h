// Test fixtures made on demand: small clips written by the ffmpeg tool, fresh folders.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Folder for generated fixtures (MOTTLECAST_TESTDATA_DIR, set by CTest; a folder under
// /tmp when a test binary is run by hand).
std::string TestDataDir();

// Makes `name` in TestDataDir() once by running `ffmpeg -nostdin -y -v error <args> <file>`
// (no shell involved) and returns its path. Later calls, also from other test processes,
// reuse the file: it is written under a temporary name and renamed into place.
// Example: MakeClip("bars25.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2",
//                                  "-pix_fmt", "yuv420p"});
std::string MakeClip(const std::string& name, const std::vector<std::string>& ffmpegArgs);

// A new empty folder under TestDataDir()/tmp whose name starts with prefix.
std::string MakeTempDir(const std::string& prefix);

// Runs a program (argv[0] looked up on PATH) without a shell, capturing standard output
// and standard error; returns its exit status (-1 if it could not be started or was killed).
struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
RunResult Run(const std::vector<std::string>& argv, const std::string& input = {});

// Starts a program (argv[0] a path) without waiting for it, its standard streams on /dev/null;
// its process id, or -1 when it could not be started.
int SpawnQuiet(const std::vector<std::string>& argv);

// Whole file as bytes; empty when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const std::string& path);

}  // namespace testsupport
