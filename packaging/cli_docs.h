// Manual pages and shell completion made from mottlecast-cli's own option table, so they say
// exactly what the program accepts.
#pragma once

#include <string>

#include "cli/command_line.h"

namespace packaging {

// The roff source of mottlecast-cli(1): synopsis, every command and option with its values,
// the exit statuses and examples.
std::string CliManPage(const cli::OptionTable& table);

// The roff source of Mottlecast(1), the windowed program: how it is started, where it keeps
// its settings and finds its help guide.
std::string ProgramManPage(const cli::OptionTable& table);

// A bash completion script for mottlecast-cli: commands, options, the named values of each
// option, folders for the destination and files for the video.
std::string BashCompletion(const cli::OptionTable& table);

// Text escaped for roff: backslashes, hyphens of option names, and lines that would start
// with a control character.
std::string RoffEscape(const std::string& text);

}  // namespace packaging
