// What the command line parser says to arguments it refuses, for the parser's tests.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace testcli {

// The message of the UsageError the arguments raise; empty when they parse.
inline std::string ErrorOf(std::vector<std::string> args) {
  try {
    cli::ParseCommandLine(args);
  } catch (const cli::UsageError& e) {
    return e.what();
  }
  return {};
}

}  // namespace testcli
