// mottlecast-cli as users and scripts meet it: the built program run on small generated clips.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <libexif/exif-data.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "clips.h"
#include "gif_reader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::Run;
using testsupport::RunResult;

// Set at build time; tests that bypass Cli, such as RunOnTerminal and the interrupt test, launch
// this path directly.
const std::string kCli = MOTTLECAST_CLI_PATH;

using testsupport::Cli;

// 160 x 120 (4:3), 25 frames per second, 4 seconds.
std::string FourByThreeClip() {
  // Its name gives every output here the stem cli_43 (cli_43.gif, cli_430.png, ...).
  return testsupport::MakeClip("cli_43.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4",
                                              "-pix_fmt", "yuv420p"});
}

// 160 x 90 at 30000/1001 frames per second, 3 seconds.
std::string NtscClip() {
  return testsupport::MakeClip("cli_ntsc.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30000/1001:duration=3",
                                                "-pix_fmt", "yuv420p"});
}

// Sound only: no video stream.
std::string AudioOnlyClip() {
  return testsupport::MakeClip("cli_audio.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac"});
}

// Splits on '\n' without keeping a trailing empty piece: "a\nb\n" gives {"a","b"}, "a\n\nb" gives
// {"a","","b"}, and "" gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

// Sorted, so results can be compared with expected vectors whatever order the directory lists them
// in.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Returns "<missing>" when the tag is absent, so a missing tag fails the comparison with a
// readable value instead of crashing.
std::string ExifText(ExifData* data, ExifTag tag) {
  ExifEntry* entry = exif_data_get_entry(data, tag);
  if (entry == nullptr) return "<missing>";
  // Zero-filled so the text stays terminated. The text form of the value is cut to fit 256 bytes.
  char value[256] = {};
  exif_entry_get_value(entry, value, sizeof value);
  return value;
}

TEST(CliProbe, FourByThreeClip) {
  const RunResult r = Cli({"probe", FourByThreeClip()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // 4 s at 25 fps gives 100 frames, and 160 / 120 is shown as 1.33.
  const std::vector<std::string> expected = {"Duration: 00:00:04:000", "Total frames: 100", "Size: 160 x 120",
                                             "Aspect: 1.33 : 1", "Frame Rate: 25 FPS"};
  EXPECT_EQ(Lines(r.out), expected);
}

TEST(CliProbe, NtscRateShowsItsDecimalsAndTheFramesTheFileHolds) {
  const RunResult r = Cli({"probe", NtscClip()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[2], "Size: 160 x 90");
  // 160 / 90 = 1.777..., shown rounded to 1.78.
  EXPECT_EQ(lines[3], "Aspect: 1.78 : 1");
  // 30000/1001 is shown as 29.97, and the count is the 90 frames the file holds (the whole
  // number rate said 29 and 87).
  EXPECT_EQ(lines[4], "Frame Rate: 29.97 FPS");
  int h = 0, m = 0, s = 0, ms = 0;
  // Parses the duration only loosely: 90 frames at 1001/30000 s each last 3.003 s, so exactly
  // 3.000 is not required, just within 0.1 s.
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "Duration: %d:%d:%d:%d", &h, &m, &s, &ms), 4) << lines[0];
  const double seconds = h * 3600 + m * 60 + s + ms / 1000.0;
  EXPECT_NEAR(seconds, 3.0, 0.1);
  // Reads the number after the "Total frames: " prefix.
  const long frames = std::stol(lines[1].substr(std::string("Total frames: ").size()));
  EXPECT_EQ(frames, 90);
}

TEST(CliProbe, FilesThatAreNotVideos) {
  const std::string dir = testsupport::MakeTempDir("cli-probe");
  const std::string text = dir + "/notes.mp4";
  std::ofstream(text) << "not a video at all\n";
  RunResult r = Cli({"probe", text});
  // Unreadable or missing input exits with 2, with exactly this one line on standard error and
  // nothing on standard output.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Can not be recognize the video format!\n");
  EXPECT_EQ(r.out, "");

  r = Cli({"probe", dir + "/missing.mp4"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, dir + "/missing.mp4: no such file\n");
}

TEST(CliConvert, AnimatedGifHasTheStretchSizeDelaysAndLoop) {
  const std::string dir = testsupport::MakeTempDir("cli-gif");
  const RunResult r = Cli({"convert", FourByThreeClip(), "--start", "1", "--end", "00:00:03", "--ips", "5", "--width", "80",
                           "--delay", "0.25", "--cycle", "5", "-o", dir});
  // 1 s to 3 s at 5 images per second gives 11 pictures (2 × 5 + 1, both ends included). Width 80
  // gives height 60, and delay 0.25 becomes 25 hundredths.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir + "/cli_43.gif\n");
  EXPECT_EQ(r.err, "");  // standard error is not a terminal: no progress bar
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir + "/cli_43.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.screenWidth, 80);
  EXPECT_EQ(gif.screenHeight, 60);
  // 2 seconds at 5 images per second: "Total about:11 frames."
  EXPECT_EQ(gif.frames.size(), 11u);
  for (const testsupport::DecodedFrame& frame : gif.frames) {
    EXPECT_TRUE(frame.hasGraphicControl);
    EXPECT_EQ(frame.delay, 25);
  }
  EXPECT_EQ(gif.loopCount, 4);  // "5 Times": the first showing and four repeats
}

TEST(CliConvert, CycleChoicesAndDefaults) {
  struct Case {
    std::string cycle;
    int loopCount;  // -1: no loop extension
  } cases[] = {{"", 0}, {"always", 0}, {"2", 1}, {"1", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cycle);
    const std::string dir = testsupport::MakeTempDir("cli-cycle");
    // With no --ips the rate is one image per second, so --end 2 gives pictures at 0, 1 and 2 s.
    std::vector<std::string> args = {"convert", FourByThreeClip(), "--end", "2", "--width", "40", "-o", dir};
    if (!c.cycle.empty()) args.insert(args.end(), {"--cycle", c.cycle});
    const RunResult r = Cli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir + "/cli_43.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.loopCount, c.loopCount);
    EXPECT_EQ(gif.screenWidth, 40);
    EXPECT_EQ(gif.screenHeight, 30);
    // One image per second from 0 to 2 s; the default delay is 0.1 s.
    EXPECT_EQ(gif.frames.size(), 3u);
    for (const testsupport::DecodedFrame& frame : gif.frames) EXPECT_EQ(frame.delay, 10);
  }
}

TEST(CliConvert, NumberedJpegsCarryTheirNamesAndExif) {
  const std::string dir = testsupport::MakeTempDir("cli-jpg");
  // 1 s to 3 s at 5 images per second gives 11 stills. Because the last index is 10, names are
  // zero-padded to two digits (cli_4300 ... cli_4310).
  const RunResult r = Cli({"convert", FourByThreeClip(), "--start", "1", "--end", "3", "--ips", "5", "--format", "jpg",
                           "--jpeg-quality", "60", "-o", dir});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> expected;
  std::string printed;
  for (int i = 0; i <= 10; ++i) {
    const std::string name = "cli_43" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".jpg";
    expected.push_back(name);
    printed += dir + "/" + name + "\n";
  }
  EXPECT_EQ(FilesIn(dir), expected);
  // Every written path is printed, one per line, in numbering order.
  EXPECT_EQ(r.out, printed);
  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    // Each picture is checked for its maker, model and software tags. The returned data is
    // released with exif_data_unref after the checks.
    ExifData* exif = exif_data_new_from_file((dir + "/" + name).c_str());
    ASSERT_NE(exif, nullptr);
    EXPECT_EQ(ExifText(exif, EXIF_TAG_MAKE), "Pip");
    EXPECT_EQ(ExifText(exif, EXIF_TAG_MODEL), "Ferrowen Digital Studio");
    EXPECT_EQ(ExifText(exif, EXIF_TAG_SOFTWARE), "Mottlecast");
    exif_data_unref(exif);
  }
}

TEST(CliConvert, WritesBesideTheVideoByDefault) {
  const std::string dir = testsupport::MakeTempDir("cli-beside");
  const std::string video = dir + "/my clip.v1.mp4";
  fs::copy_file(FourByThreeClip(), video);
  // No -o, so the output goes beside the input.
  const RunResult r = Cli({"convert", video, "--end", "1", "--width", "32"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Only the last extension is replaced: "my clip.v1.mp4" becomes "my clip.v1.gif", keeping the
  // space and inner dot.
  EXPECT_EQ(r.out, dir + "/my clip.v1.gif\n");
  EXPECT_TRUE(fs::exists(dir + "/my clip.v1.gif"));
}

TEST(CliExitCodes, EveryFailureHasItsCodeAndOneLine) {
  const std::string clip = FourByThreeClip();
  const std::string dir = testsupport::MakeTempDir("cli-codes");
  const std::string notVideo = dir + "/readme.avi";
  std::ofstream(notVideo) << "plain text\n";
  const std::string plainFile = dir + "/plain";
  std::ofstream(plainFile) << "x";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;  // standard error must contain it
  } cases[] = {
      {{"convert", clip, "--ips", "0", "-o", dir}, 1, "--ips: 0 is out of range"},
      {{"convert", clip, "--start", "5", "--end", "2", "-o", dir}, 1, "--start must be before --end"},
      {{"convert", clip, "--start", "10", "-o", dir}, 1, "--start 00:00:10:000 is not before the end of the clip (00:00:04:000)"},
      {{"convert", clip, "--end", "4.5", "-o", dir}, 1, "--end 00:00:04:500 is past the end of the clip"},
      {{"convert", clip, "--effect", "Sepia", "-o", dir}, 1, "--effect: unknown value 'Sepia'"},
      {{"convert", clip, "--start", "3.99", "-o", dir}, 1, "no picture falls between --start and --end at 1 images per second"},
      {{"convert", clip, "--format", "heic", "-o", dir}, 1, "--format: unknown value 'heic'"},
      {{"convert", clip, "--bogus"}, 1, "--bogus"},
      {{"convert", dir + "/nothing.mp4", "-o", dir}, 2, "nothing.mp4: no such file"},
      {{"convert", notVideo, "-o", dir}, 2, "Can not be recognize the video format!"},
      {{"convert", AudioOnlyClip(), "-o", dir}, 2, "Please input video file."},
      {{"convert", clip, "--end", "1", "-o", plainFile + "/out"}, 3, "cannot create the output folder"},
  };
  for (const Case& c : cases) {
    // Labels each case by its third argument, which is the failing option in most cases.
    SCOPED_TRACE(c.args[2]);
    const RunResult r = Cli(c.args);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Each failure prints exactly one line on standard error.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Nothing was written by any of them.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"plain", "readme.avi"}));
}

TEST(CliExitCodes, RefusedOverwriteLeavesTheFileAlone) {
  const std::string dir = testsupport::MakeTempDir("cli-overwrite");
  const std::string gif = dir + "/cli_43.gif";
  const std::vector<std::string> base = {"convert", FourByThreeClip(), "--end", "2", "--width", "40", "-o", dir};
  // First run writes the GIF that the refused runs must leave untouched.
  ASSERT_EQ(Cli(base).exitCode, 0);
  const std::vector<unsigned char> original = testsupport::ReadFileBytes(gif);
  ASSERT_FALSE(original.empty());

  // Appends the extra options to a fresh copy of base for each call.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    return Cli(args);
  };
  // --no-overwrite, and no choice at all with standard input that is not a terminal.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{"--no-overwrite", "--delay", "0.5"},
                                                std::vector<std::string>{"--delay", "0.5"}}) {
    const RunResult r = with(extra);
    // Code 4 means an output was refused. It applies both for --no-overwrite and when standard
    // input is not a terminal and no choice was given.
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(gif + " already exists; not overwritten"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::ReadFileBytes(gif), original);
  }
  const RunResult r = with({"--overwrite", "--delay", "0.5"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, gif + "\n");
  const testsupport::DecodedGif replaced = testsupport::DecodeGifFile(gif);
  ASSERT_TRUE(replaced.ok);
  // --delay 0.5 becomes 50 hundredths, which shows the file really was replaced.
  EXPECT_EQ(replaced.frames.at(0).delay, 50);
  // The replacement leaves nothing else in the folder.
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"cli_43.gif"});
}

TEST(CliExitCodes, RefusedNumberedPictureIsSkippedOthersWritten) {
  const std::string dir = testsupport::MakeTempDir("cli-overwrite-numbered");
  const std::string kept = dir + "/cli_431.png";
  std::ofstream(kept) << "keep me";
  const RunResult r = Cli({"convert", FourByThreeClip(), "--end", "3", "--width", "40", "--format", "png", "-o", dir,
                           "--no-overwrite"});
  // One refused picture still makes the run end with 4, although the others are written.
  EXPECT_EQ(r.exitCode, 4) << r.err;
  // 0 to 3 s at one image per second: four pictures, numbered with one digit.
  EXPECT_EQ(r.out, dir + "/cli_430.png\n" + dir + "/cli_432.png\n" + dir + "/cli_433.png\n");
  EXPECT_NE(r.err.find(kept + " already exists"), std::string::npos) << r.err;
  std::ifstream in(kept);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "keep me");
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"cli_430.png", "cli_431.png", "cli_432.png", "cli_433.png"}));
}

TEST(CliExitCodes, NeverReplacesTheVideoBeingConverted) {
  // An animated GIF is a video too; converted beside itself, its output has its own name.
  const std::string dir = testsupport::MakeTempDir("cli-own-input");
  // Copying the GIF into the folder makes its default output path, loop.gif beside it, the same
  // file as the input.
  const std::string video = dir + "/loop.gif";
  fs::copy_file(testsupport::MakeClip("cli_loop.gif", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=2"}), video);
  const std::vector<unsigned char> original = testsupport::ReadFileBytes(video);
  for (const std::vector<std::string>& extra : {std::vector<std::string>{"--overwrite"}, std::vector<std::string>{}}) {
    std::vector<std::string> args = {"convert", video, "--width", "32"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = Cli(args);
    // Refused with 4 even with --overwrite, and the input bytes stay unchanged.
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("the output would replace the video " + video + " itself"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::ReadFileBytes(video), original);
  }
  // Elsewhere it converts as any clip.
  const RunResult r = Cli({"convert", video, "--width", "32", "-o", dir + "/out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir + "/out/loop.gif\n");
}

// Runs the program on a terminal of its own (standard input, output and error), typing
// `answer` when it asks whether to overwrite; returns the exit status and all it showed.
RunResult RunOnTerminal(std::vector<std::string> args, const std::string& answer) {
  // The program path becomes argv[0]. The strings in args outlive the fork, so the raw pointers
  // stay valid for execv.
  args.insert(args.begin(), kCli);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  RunResult result;
  int master = -1;
  // forkpty gives the child one pseudo-terminal as its standard input, output and error.
  // Everything it prints, plus the echo of the typed answer, arrives merged on master.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  // On failure the default RunResult is returned unchanged.
  if (pid < 0) return result;
  if (pid == 0) {
    execv(argv[0], argv.data());
    // Reached only if execv fails. 127 marks the failed start, and _exit avoids running the test
    // process's cleanup in the child.
    _exit(127);
  }
  bool answered = false;
  char buffer[4096];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 20000) <= 0) break;  // nothing for 20 s: give up rather than hang
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the program has closed the terminal
    result.out.append(buffer, static_cast<std::size_t>(n));
    // Answers at most once, as soon as the prompt text has arrived in full. An empty answer sends
    // just a newline.
    if (!answered && result.out.find("Overwrite? ") != std::string::npos) {
      const std::string line = answer + "\n";
      if (write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
      answered = true;
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports -1 instead of a status.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(CliTerminal, AsksBeforeOverwritingAndShowsProgress) {
  const std::string dir = testsupport::MakeTempDir("cli-terminal");
  const std::string gif = dir + "/cli_43.gif";
  const std::vector<std::string> base = {"convert", FourByThreeClip(), "--end", "2", "--width", "40", "-o", dir};
  RunResult r = RunOnTerminal(base, "");
  // No file exists yet, so there must be no prompt. Standard error is a terminal here, so the
  // progress bar must appear.
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Converting ["), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Overwrite?"), std::string::npos) << r.out;
  const std::vector<unsigned char> first = testsupport::ReadFileBytes(gif);

  std::vector<std::string> slower = base;
  slower.insert(slower.end(), {"--delay", "0.5", "--quiet"});
  // Both "n" and "cancel" must refuse with exit 4 and leave the first GIF byte for byte.
  for (const char* refusal : {"n", "cancel"}) {
    r = RunOnTerminal(slower, refusal);
    EXPECT_EQ(r.exitCode, 4) << r.out;
    EXPECT_NE(r.out.find(gif + " already exists. Overwrite? [y]es, [a]ll, [n]o, [c]ancel: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Converting ["), std::string::npos) << r.out;  // --quiet
    EXPECT_EQ(testsupport::ReadFileBytes(gif), first);
  }
  // "y" accepts, and the file's first delay of 50 hundredths shows the replacement was written.
  r = RunOnTerminal(slower, "y");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const testsupport::DecodedGif replaced = testsupport::DecodeGifFile(gif);
  ASSERT_TRUE(replaced.ok);
  EXPECT_EQ(replaced.frames.at(0).delay, 50);
}

bool EndsWithIend(const std::vector<unsigned char>& png) {
  static const unsigned char trailer[] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  // The last 8 bytes must be the IEND chunk type and its fixed CRC, which close every complete
  // PNG, so a truncated picture fails. Files of 8 bytes or fewer fail outright.
  return png.size() > 8 && std::equal(std::end(trailer) - 8, std::end(trailer), png.end() - 8);
}

TEST(CliExitCodes, CtrlCStopsCleanly) {
  // Long enough that the run is still busy when the interrupt comes: 40 s, every frame kept.
  const std::string clip = testsupport::MakeClip(
      "cli_long.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=40", "-pix_fmt", "yuv420p"});
  const std::string dir = testsupport::MakeTempDir("cli-interrupt");
  // Every frame of the 320 x 240 clip as PNG with the Blur effect makes the run slow enough to be
  // interrupted mid-way.
  const pid_t pid = testsupport::SpawnQuiet({kCli, "convert", clip, "--ips", "25", "--format", "png", "--effect", "Blur", "-o", dir});
  ASSERT_GT(pid, 0);
  // Interrupt once the first picture is out, so the run is surely inside the frame loop.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 20 ms until the first picture appears, giving up after 60 s.
  while (fs::is_empty(dir) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(kill(pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // An interrupted run exits normally with code 4, not by the signal.
  EXPECT_EQ(WEXITSTATUS(status), 4);
  // Whatever was written is whole: only finished pictures under their own names, no temporary files.
  const std::vector<std::string> files = FilesIn(dir);
  EXPECT_GE(files.size(), 1u);
  // A full run would write at least 40 s × 25 = 1000 pictures, so fewer shows the run stopped
  // early.
  EXPECT_LT(files.size(), 1000u);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    // rfind from position 0 returning 0 is a starts-with check on the clip's stem.
    EXPECT_EQ(name.rfind("cli_long", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".png");
    EXPECT_TRUE(EndsWithIend(testsupport::ReadFileBytes(dir + "/" + name)));
  }
}

}  // namespace

// However many frames the optimisation drops as unchanged, the GIF lasts as long as the
// pictures it was given: the delays add up to pictures x delay, and the repeat count chosen
// stays. The number of pictures is what the same stretch gives as numbered still pictures.
namespace {

TEST(CliConvert, OptimisedGifLastsPicturesTimesDelay) {
  const std::string still = testsupport::MakeClip(
      "cli_still.mp4", {"-f", "lavfi", "-i", "color=c=0x3060A0:size=96x64:rate=25:duration=3,drawbox=x=20:y=20:w=16:h=16:color=yellow:t=fill",
                        "-pix_fmt", "yuv420p"});
  // The square stays still for the first 1.5 s, then moves 40 pixels per second. The opening
  // frames are unchanged and the later ones differ.
  const std::string stillOpening = testsupport::MakeClip(
      "cli_still_opening.mp4",
      {"-f", "lavfi", "-i",
       "color=c=0x3060A0:size=96x64:rate=25:duration=3[bg];color=c=yellow:size=16x16:rate=25[sq];"
       "[bg][sq]overlay=x='if(lt(t,1.5),10,10+(t-1.5)*40)':y=20:shortest=1",
       "-pix_fmt", "yuv420p"});
  struct Cycle {
    std::string name;
    int loopCount;  // -1: no loop extension
  };
  const Cycle cycles[] = {{"always", 0}, {"5", 4}, {"1", -1}};
  for (const std::string& clip : {still, stillOpening}) {
    const std::string dir = testsupport::MakeTempDir("cli-length");
    // The still-gif run prints one path per picture, so its line count is the picture count the
    // animated GIFs must match.
    const RunResult stills = Cli({"convert", clip, "--ips", "5", "--width", "48", "--format", "still-gif", "-o", dir + "/stills"});
    ASSERT_EQ(stills.exitCode, 0) << stills.err;
    const std::size_t pictures = Lines(stills.out).size();
    ASSERT_GE(pictures, 10u) << clip;
    // Every combination of three qualities and three cycle choices is checked against each clip.
    for (const std::string quality : {"best", "win20", "web216"}) {
      for (const Cycle& cycle : cycles) {
        const std::string what = clip + ", " + quality + ", cycle " + cycle.name;
        const std::string out = dir + "/" + quality + "_" + cycle.name;
        const RunResult r = Cli({"convert", clip, "--ips", "5", "--width", "48", "--gif-quality", quality, "--delay", "0.2",
                                 "--cycle", cycle.name, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << what << ": " << r.err;
        // The first printed line is the path of the GIF just written.
        const testsupport::DecodedGif gif = testsupport::DecodeGifFile(Lines(r.out).at(0));
        ASSERT_TRUE(gif.ok) << what << ": " << gif.error;
        int sum = 0;
        for (const testsupport::DecodedFrame& frame : gif.frames) sum += frame.delay;
        // Each picture is worth 20 hundredths, so 15 pictures must sum to 300, however many frames
        // were merged away.
        EXPECT_EQ(sum, static_cast<int>(pictures) * 20) << what << " (" << gif.frames.size() << " frames kept)";
        EXPECT_EQ(gif.loopCount, cycle.loopCount) << what;
        EXPECT_EQ(gif.version, "89a") << what;
      }
    }
  }
}

}  // namespace
