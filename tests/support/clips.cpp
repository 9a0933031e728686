/*
 * Provides the helpers that make test fixtures. TestDataDir picks the fixture folder and creates
 * it. Run and SpawnQuiet start programs without a shell. MakeClip sends the ffmpeg tool's output
 * through Run into a temporary file, which it then renames to the cached name. MakeTempDir and
 * ReadFileBytes give tests fresh folders and whole files.
 */
#include "clips.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <atomic>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;

std::string TestDataDir() {
  // An unset variable and an empty one both fall back to the system temporary folder. The folder
  // is created on every call, so callers can write into the returned path at once.
  const char* dir = std::getenv("MOTTLECAST_TESTDATA_DIR");
  fs::path path = (dir != nullptr && *dir != '\0') ? fs::path(dir) : fs::temp_directory_path() / "mottlecast-testdata";
  fs::create_directories(path);
  return path.string();
}

int SpawnQuiet(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard input, output and error all go to /dev/null, so a started program neither
  // waits on a terminal nor writes into the test log. Unlike Run's posix_spawnp, posix_spawn does
  // not search PATH.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

RunResult Run(const std::vector<std::string>& argv, const std::string& input) {
  RunResult result;
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // After the three dup2 steps the child drops every original pipe end and keeps only 0, 1 and 2.
  // A child still holding the write end of its own output pipe would stop the parent's reads from
  // ever reaching end of file.
  for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawnError = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends for the same reason: once the child exits, no write end
  // stays open, and the reads below return 0.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawnError != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    result.err = "cannot start " + argv[0];
    return result;
  }
  if (!input.empty()) {
    const ssize_t written = write(inPipe[1], input.data(), input.size());
    (void)written;
  }
  close(inPipe[1]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  // Both streams are drained together through poll, so a child that fills one pipe while the
  // parent waits on the other cannot stall. A read of 0 or an error retires that stream.
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports -1, the same value a default RunResult carries when the
  // pipes or the spawn fail.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string MakeClip(const std::string& name, const std::vector<std::string>& ffmpegArgs) {
  const fs::path target = fs::path(TestDataDir()) / name;
  if (fs::exists(target)) return target.string();
  // The process id and a counter make the temporary name unique across threads and test processes.
  // The file sits in the same folder as the target, so the rename puts the finished clip in place
  // in one step. Processes racing on one clip each write their own copy.
  static std::atomic<int> counter{0};
  const fs::path temp = fs::path(TestDataDir()) /
                        ("tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + name);
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-v", "error"};
  argv.insert(argv.end(), ffmpegArgs.begin(), ffmpegArgs.end());
  argv.push_back(temp.string());
  const RunResult run = Run(argv);
  if (run.exitCode != 0 || !fs::exists(temp)) {
    fs::remove(temp);
    throw std::runtime_error("ffmpeg could not make " + name + ": " + run.err);
  }
  fs::rename(temp, target);
  return target.string();
}

std::string MakeTempDir(const std::string& prefix) {
  const fs::path base = fs::path(TestDataDir()) / "tmp";
  fs::create_directories(base);
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder under " + base.string());
  return pattern;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
