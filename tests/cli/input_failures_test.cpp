// mottlecast-cli on inputs that are not plain finished video files: pipes that stall, files
// without pictures, pictures over the size limit, text and cover art; and on destinations that
// fail: a full disk, a taken name.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_run.h"
#include "clips.h"

extern char** environ;

namespace {

const std::string kCli = MOTTLECAST_CLI_PATH;

using testsupport::Cli;

// Exit status of pid, or -1 after killing it when it has not ended within the limit.
int WaitOrKill(pid_t pid, std::chrono::seconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether process pid has path open.
bool HasOpen(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (std::filesystem::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
    if (std::filesystem::read_symlink(it->path(), error) == path) return true;
  }
  return false;
}

// Ctrl-C ends a conversion whose input is a pipe with no data coming: the writer stalls before
// its first byte, or halfway through the clip. Exit 4, nothing written.
TEST(CliInput, CtrlCEndsAWaitForAPipe) {
  std::signal(SIGPIPE, SIG_IGN);
  // Its index comes first, so the program knows the clip's length before the pictures arrive.
  const std::vector<unsigned char> clip = testsupport::ReadFileBytes(testsupport::MakeClip(
      "cli-bars-12s-faststart.mp4", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=12", "-pix_fmt",
                                     "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-movflags",
                                     "+faststart"}));
  ASSERT_FALSE(clip.empty());
  for (const std::size_t written : {std::size_t{0}, clip.size() / 2}) {
    SCOPED_TRACE(written);
    const std::string dir = testsupport::MakeTempDir("cli-pipe");
    const std::string pipe = dir + "/clip.mp4";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> wrote{false};
    std::atomic<bool> release{false};
    // The writer's open() returns once the program has opened the pipe, so by the time it has
    // written, the program is reading and catches Ctrl-C.
    std::thread writer([&] {
      const int fd = open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      std::size_t done = 0;
      while (done < written) {
        const ssize_t n = write(fd, clip.data() + done, written - done);
        if (n <= 0) break;  // the program is gone
        done += static_cast<std::size_t>(n);
      }
      wrote = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      close(fd);
    });
    const pid_t pid = testsupport::SpawnQuiet({kCli, "convert", pipe, "--format", "png", "-o", dir + "/out"});
    ASSERT_GT(pid, 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!wrote && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(wrote.load());
    // Let the program settle into waiting; the interrupt must end that wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 4);
    release = true;
    // A writer still waiting in open() (the program never opened the pipe) is let go; with no
    // reader left, its writes fail at once.
    const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
    writer.join();
    std::error_code error;
    EXPECT_TRUE(!std::filesystem::exists(dir + "/out", error) || std::filesystem::is_empty(dir + "/out", error));
  }
}

// probe of a pipe nobody writes to waits for data; Ctrl-C ends that wait as it ends a convert's.
TEST(CliInput, CtrlCEndsAProbeWaitingForAPipe) {
  const std::string dir = testsupport::MakeTempDir("cli-probe-pipe");
  const std::string pipe = dir + "/clip.mkv";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const pid_t pid = testsupport::SpawnQuiet({kCli, "probe", pipe});
  ASSERT_GT(pid, 0);
  // The program opens the pipe once it listens for Ctrl-C (a busy machine may take a while to
  // start it); then it settles into waiting, and the interrupt must end that wait.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!HasOpen(pid, pipe) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(HasOpen(pid, pipe));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(kill(pid, SIGINT), 0);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 4);
}

TEST(CliInput, ProbeOfAFileWithoutPicturesSaysSo) {
  const std::string audio =
      testsupport::MakeClip("cli_audio.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac"});
  const testsupport::RunResult r = Cli({"probe", audio});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, audio + ": no video stream\n");
}

// A picture size over the limit is named, for probe and convert alike.
TEST(CliInput, PictureOverTheSizeLimitIsNamed) {
  const std::string dir = testsupport::MakeTempDir("cli-huge");
  const std::string huge = dir + "/huge.y4m";
  {
    const std::string header = "YUV4MPEG2 W20000 H16 F25:1 Ip A1:1 C420jpeg\nFRAME\n";
    FILE* file = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(header.data(), 1, header.size(), file);
    std::fclose(file);
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"probe", huge}, std::vector<std::string>{"convert", huge, "-o", dir + "/out"}}) {
    SCOPED_TRACE(args[0]);
    const testsupport::RunResult r = Cli(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("picture size 20000 x 16 is too large"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace

namespace {

// Runs the program with a file-size limit (as `ulimit -f` sets it); returns its exit status
// (-1 when a signal ended it) and standard error.
testsupport::RunResult RunWithFileSizeLimit(std::vector<std::string> args, rlim_t bytes) {
  args.insert(args.begin(), kCli);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int errPipe[2];
  testsupport::RunResult result;
  if (pipe(errPipe) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    dup2(errPipe[1], 2);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    close(errPipe[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(errPipe[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) > 0;) result.err.append(buffer, static_cast<std::size_t>(n));
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Output over the file-size limit: a message and exit 3, and nothing left behind (no
// temporary file, no partial picture), for one GIF and for numbered pictures alike.
TEST(CliOutput, FileSizeLimitIsAnOrdinaryWriteFailure) {
  const std::string clip = testsupport::MakeClip(
      "cli_43.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-pix_fmt", "yuv420p"});
  for (const char* format : {"animated-gif", "png"}) {
    SCOPED_TRACE(format);
    const std::string dir = testsupport::MakeTempDir("cli-fsize");
    const testsupport::RunResult r =
        RunWithFileSizeLimit({"convert", clip, "--ips", "5", "--format", format, "-o", dir}, 4096);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir));
  }
}

}  // namespace

namespace {

// A TV Wall wider than the still writers can make is refused at once, with the sizes named.
TEST(CliOutput, TvWallBeyondTheWritersLimitsIsRefused) {
  const std::string clip = testsupport::MakeClip(
      "cli_43.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-pix_fmt", "yuv420p"});
  for (const char* format : {"png", "jpg", "tif"}) {
    SCOPED_TRACE(format);
    const std::string dir = testsupport::MakeTempDir("cli-wall");
    // 100 cells of 160 pixels side by side: 16808 pixels wide.
    const testsupport::RunResult r = Cli({"convert", clip, "--ips", "25", "--tv-wall", "1x100", "--format", format,
                                          "-o", dir});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("16808 x 136 pixels is too large"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir));
  }
}

}  // namespace

namespace {

// A clip cut in half (index at the front, so its length is known and the cut is not): what can
// be decoded is converted, exit 0, and standard error says how far the video got.
TEST(CliInput, ClipCutShortIsConvertedAndSaysHowFarItGot) {
  const std::vector<unsigned char> whole = testsupport::ReadFileBytes(testsupport::MakeClip(
      "cli-bars-10s-faststart.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=10", "-f", "lavfi",
                                     "-i", "sine=duration=10", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset",
                                     "veryfast", "-c:a", "aac", "-movflags", "+faststart"}));
  ASSERT_FALSE(whole.empty());
  const std::string dir = testsupport::MakeTempDir("cli-cut");
  const std::string cut = dir + "/cut.mp4";
  {
    FILE* file = std::fopen(cut.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(whole.data(), 1, whole.size() / 2, file);
    std::fclose(file);
  }
  const testsupport::RunResult r = Cli({"convert", cut, "--ips", "5", "--format", "png", "-o", dir + "/out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::size_t written = static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
  EXPECT_GT(written, 10u);
  EXPECT_LT(written, 50u);
  EXPECT_NE(r.err.find("The video ended at 00:00:0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": " + std::to_string(written) + " of 50 pictures made."), std::string::npos) << r.err;

  // The whole clip says nothing of the kind.
  const std::string full = dir + "/full.mp4";
  {
    FILE* file = std::fopen(full.c_str(), "wb");
    std::fwrite(whole.data(), 1, whole.size(), file);
    std::fclose(file);
  }
  const testsupport::RunResult f = Cli({"convert", full, "--ips", "5", "--format", "png", "-o", dir + "/whole"});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(std::count(f.out.begin(), f.out.end(), '\n'), 50);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// How a run of the program ended: its exit status and what it wrote on each stream.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string FileText(const std::string& path) {
  const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Runs the program with stdinBytes written into a pipe on its standard input (a real pipe,
// which cannot be sought) and standard output into a file, or /dev/full when outputFull.
Outcome RunRedirected(std::vector<std::string> args, const std::string& stdinBytes, bool outputFull) {
  std::signal(SIGPIPE, SIG_IGN);  // a program that leaves input unread must not end the test
  args.insert(args.begin(), kCli);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string dir = testsupport::MakeTempDir("cli-streams");
  const std::string outPath = outputFull ? "/dev/full" : dir + "/out";
  const std::string errPath = dir + "/err";
  int in[2];
  Outcome outcome;
  if (pipe(in) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[0]);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (spawned != 0) {
    close(in[1]);
    return outcome;
  }
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < stdinBytes.size()) {
      const ssize_t n = write(in[1], stdinBytes.data() + done, stdinBytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(in[1]);
  });
  outcome.exitCode = WaitOrKill(pid, std::chrono::seconds(60));
  writer.join();
  if (!outputFull) outcome.out = FileText(outPath);
  outcome.err = FileText(errPath);
  return outcome;
}

// Inputs and destinations that once gave a wrong result or a failure reported as success; one
// row each, with the exit status and the words the program must say.
TEST(CliInput, BadInputsEndWithTheirCodeAndSaySo) {
  const std::string dir = testsupport::MakeTempDir("cli-bad-input");
  const std::string clip = testsupport::MakeClip(
      "cli_43.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-pix_fmt", "yuv420p"});

  // Text that FFmpeg's text-art reader would draw as a picture.
  const std::string notes = dir + "/notes.txt";
  {
    std::ofstream text(notes);
    for (int i = 1; i <= 50; ++i) text << "The quick brown fox jumps over the lazy dog, line " << i << " of the notes\n";
  }
  // Sound with a cover picture.
  const std::string song = testsupport::MakeClip(
      "cli_cover.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi", "-i",
                        "testsrc2=size=64x48:rate=1:duration=1", "-map", "0", "-map", "1", "-c:a", "libmp3lame",
                        "-c:v", "mjpeg", "-disposition:v", "attached_pic"});
  // A name that is not UTF-8.
  const std::string oddName = dir + "/clip\xFF\xFE.mp4";
  fs::copy_file(clip, oddName);
  // Where the output would go, a link to nothing.
  const std::string linked = testsupport::MakeTempDir("cli-dangling");
  fs::create_symlink(linked + "/nowhere.gif", linked + "/cli_43.gif");
  const std::string plainFile = dir + "/plain";
  std::ofstream(plainFile) << "x";
  // A Matroska clip larger than the first read of a pipe.
  const std::string mkv = FileText(testsupport::MakeClip(
      "cli_pipe.mkv", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=6", "-pix_fmt", "yuv420p",
                       "-c:v", "libx264", "-preset", "veryfast"}));
  // A video whose name leaves no room for a picture's number.
  const std::string longName = dir + "/" + std::string(251, 'v') + ".mp4";
  fs::copy_file(clip, longName);
  // A link that leads to itself through another.
  fs::create_symlink(dir + "/loop-b.mp4", dir + "/loop-a.mp4");
  fs::create_symlink(dir + "/loop-a.mp4", dir + "/loop-b.mp4");
  // 25 hours at one picture an hour.
  const std::string longClip = testsupport::MakeClip(
      "cli_25h.mkv", {"-f", "lavfi", "-i", "color=c=blue:size=32x32:rate=1/3600:duration=90000", "-c:v", "libx264",
                      "-pix_fmt", "yuv420p"});

  struct Case {
    std::string what;
    std::vector<std::string> args;
    int code;
    std::string errHas;           // standard error holds it
    std::string outHas = {};      // standard output holds it (checked when not empty)
    std::string input = {};       // written into a pipe on standard input
    bool outputFull = false;      // standard output is /dev/full
    bool json = false;            // standard output is one strict JSON object with the exit code
    int errLines = -1;            // lines on standard error, when counted
  } cases[] = {
      {"a text file is not a video", {"convert", notes, "-o", dir + "/text"}, 2, "not a video"},
      {"text read as text art on purpose", {"convert", notes, "--input-format", "tty", "-o", dir + "/art"}, 0, "",
       dir + "/art/notes.gif"},
      {"a format FFmpeg does not have", {"probe", clip, "--input-format", "no-such"}, 1,
       "--input-format: 'no-such' is not a format FFmpeg reads"},
      {"cover art is not a video", {"probe", song}, 2, song + ": no video stream"},
      {"a name that is not UTF-8 in JSON", {"probe", oddName, "--json"}, 0, "", "\"fileBytes\":\"", "", false, true},
      {"a report when the input fails", {"convert", dir + "/missing.mp4", "--report", "json"}, 2, "no such file",
       "\"message\":\"", "", false, true},
      {"a report when the output fails", {"convert", clip, "--end", "1", "-o", plainFile + "/out", "--report", "json"},
       3, "cannot create the output folder", "\"message\":\"", "", false, true},
      {"facts lost on a full disk", {"probe", clip}, 3, "No space left on device", "", "", true},
      {"a report lost on a full disk", {"convert", clip, "--end", "1", "--width", "32", "-o", dir + "/full", "--report",
                                        "json"},
       3, "No space left on device", "", "", true},
      {"a dangling link is a taken name", {"convert", clip, "--end", "1", "--width", "32", "-o", linked, "--no-overwrite"},
       4, linked + "/cli_43.gif already exists; not overwritten"},
      {"Matroska through a pipe", {"convert", "/dev/stdin", "--ips", "5", "--width", "32", "-o", dir + "/piped"}, 0, "",
       dir + "/piped/stdin.gif", mkv},
      {"hours past a day", {"probe", longClip}, 0, "", "Duration: 25:00:00:000"},
      {"numbered names too long", {"convert", longName, "--ips", "25", "--format", "png", "-o", dir + "/long"}, 3,
       "File name too long", "", "", false, false, 1},
      {"a link that leads round in a loop", {"convert", dir + "/loop-a.mp4", "-o", dir + "/loop"}, 2,
       dir + "/loop-a.mp4: too many levels of symbolic links\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = RunRedirected(c.args, c.input, c.outputFull);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    if (c.errLines >= 0) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.errLines) << r.err;
    }
    if (!c.outHas.empty()) {
      EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    }
    if (c.json) {
      // A strict reader: it refuses bytes that are not UTF-8.
      const nlohmann::json report = nlohmann::json::parse(r.out, nullptr, false);
      EXPECT_TRUE(report.is_object()) << r.out;
      if (report.is_object() && c.args[0] == "convert") {
        EXPECT_EQ(report.value("exitCode", -1), c.code) << r.out;
      }
    }
  }
  // The link was neither followed nor replaced.
  EXPECT_TRUE(fs::is_symlink(linked + "/cli_43.gif"));
  EXPECT_FALSE(fs::exists(linked + "/nowhere.gif"));
}

}  // namespace
