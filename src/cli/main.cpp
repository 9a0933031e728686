// mottlecast-cli: probe a clip, or convert a stretch of it, without the windows.
#include <atomic>
#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/command_line.h"
#include "cli/convert.h"

namespace {

// Set by Ctrl-C (or a termination request); the conversion polls it and stops cleanly.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void OnInterrupt(int) { interrupted.store(true); }

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG and takes the normal
  // error path (message, exit 3, temporary file removed) instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::CommandLine line;
  try {
    line = cli::ParseCommandLine(args);
  } catch (const cli::UsageError& e) {
    std::cerr << "mottlecast-cli: " << e.what() << "\n";
    return cli::kExitUsage;
  }
  if (line.kind == cli::CommandLine::Kind::Help) {
    std::cout << line.helpText;
    return cli::kExitDone;
  }
  cli::Console console{std::cin, std::cout, std::cerr};
  CatchInterrupts();
  try {
    if (line.kind == cli::CommandLine::Kind::Probe) return cli::RunProbe(line.video, console, line.json, &interrupted, line.inputFormat);
    console.progress = !line.convert.quiet && isatty(STDERR_FILENO) != 0;
    console.interactive = isatty(STDIN_FILENO) != 0;
    return cli::RunConvert(line.convert, console, interrupted);
  } catch (const std::bad_alloc&) {
    std::cerr << "mottlecast-cli: out of memory\n";
    return cli::kExitOutput;
  } catch (const std::exception& e) {
    // The engine reports failures by its results; this is the last line of defence.
    std::cerr << "mottlecast-cli: " << e.what() << "\n";
    return cli::kExitOutput;
  }
}
