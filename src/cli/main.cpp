// mottlecast-cli: probe a clip, or convert a stretch of it, without the windows.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/command_line.h"
#include "cli/convert.h"
#include "cli/output_stream.h"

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

// Whether a command line that could not be read asked for `convert --report json`: its
// report is then still one JSON object.
bool AsksForJsonReport(const std::vector<std::string>& args) {
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  if (std::find(args.begin(), args.end(), "convert") == args.end()) return false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (lower(args[i]) == "--report=json") return true;
    if (args[i] == "--report" && i + 1 < args.size() && lower(args[i + 1]) == "json") return true;
  }
  return false;
}

// Everything meant for standard output must have reached it: a write that failed (a full
// disk, a closed file) loses the paths, facts or report a script reads there, so the run has
// failed as any run whose output cannot be written. Returns the exit status, with one line
// on standard error when it failed (a run that failed already keeps its own status).
int CheckStandardOutput(int code, std::ostream& out, cli::DescriptorBuffer& buffer) {
  out.flush();
  // Some files say only when they are closed that what was written could not be kept.
  if (buffer.close() && out.good()) return code;
  std::cerr << "mottlecast-cli: cannot write to standard output"
            << (buffer.error() != 0 ? std::string(": ") + std::strerror(buffer.error()) : std::string()) << "\n";
  return code == cli::kExitDone ? cli::kExitOutput : code;
}

int Run(const std::vector<std::string>& args, std::ostream& out) {
  cli::CommandLine line;
  try {
    line = cli::ParseCommandLine(args);
  } catch (const cli::UsageError& e) {
    std::cerr << "mottlecast-cli: " << e.what() << "\n";
    if (AsksForJsonReport(args)) out << cli::FailureReport(cli::kExitUsage, e.what());
    return cli::kExitUsage;
  }
  if (line.kind == cli::CommandLine::Kind::Help) {
    out << line.helpText;
    return cli::kExitDone;
  }
  const bool report = line.kind == cli::CommandLine::Kind::Convert && line.convert.reportJson;
  cli::Console console{std::cin, out, std::cerr};
  CatchInterrupts();
  std::string failure;
  try {
    if (line.kind == cli::CommandLine::Kind::Probe) {
      return cli::RunProbe(line.video, console, line.json, &interrupted, line.inputFormat);
    }
    console.progress = !line.convert.quiet && isatty(STDERR_FILENO) != 0;
    console.interactive = isatty(STDIN_FILENO) != 0;
    return cli::RunConvert(line.convert, console, interrupted);
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    // The engine reports failures by its results; this is the last line of defence.
    failure = e.what();
  }
  std::cerr << "mottlecast-cli: " << failure << "\n";
  if (report) out << cli::FailureReport(cli::kExitOutput, failure);
  return cli::kExitOutput;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG and takes the normal
  // error path (message, exit 3, temporary file removed) instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Standard output through a buffer of the program's own, which keeps why a write failed.
  cli::DescriptorBuffer buffer(STDOUT_FILENO);
  std::ostream out(&buffer);
  return CheckStandardOutput(Run(args, out), out, buffer);
}
