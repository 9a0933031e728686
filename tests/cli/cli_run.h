// Runs the built mottlecast-cli (the test target defines MOTTLECAST_CLI_PATH).
#pragma once

#include <string>
#include <vector>

#include "clips.h"

namespace testsupport {

// mottlecast-cli with `args`, given `input` on its standard input.
inline RunResult Cli(std::vector<std::string> args, const std::string& input = {}) {
  args.insert(args.begin(), MOTTLECAST_CLI_PATH);
  return Run(args, input);
}

}  // namespace testsupport
