// The manual pages and bash completion made from mottlecast-cli's option table: the table
// says what the parser accepts, the pages render cleanly and name every option, and the
// completion offers what the table holds, in the places a user types it.
#include "cli_docs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "clips.h"

namespace {

// Returns the first command whose name matches. It throws runtime_error when none does, so a
// renamed command fails the test loudly instead of yielding an empty entry.
const cli::CommandInfo& Command(const cli::OptionTable& table, const std::string& name) {
  for (const cli::CommandInfo& command : table.commands)
    if (command.name == name) return command;
  throw std::runtime_error("no command " + name);
}

std::string WriteTemp(const std::string& dir, const std::string& name, const std::string& text) {
  const std::string path = dir + "/" + name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the path goes to another process. Binary mode writes the text byte for byte, with no newline
  // translation.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Compares output as a set of non-empty lines, so order and duplicates do not matter. An empty
// COMPREPLY makes printf print a single empty line, which is skipped, giving an empty set.
std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.insert(line);
  return lines;
}

TEST(OptionTable, ListsWhatTheParserAccepts) {
  const cli::OptionTable table = cli::DescribeCommandLine();
  EXPECT_EQ(table.program, "mottlecast-cli");
  EXPECT_FALSE(table.version.empty());
  ASSERT_EQ(table.commands.size(), 2u);
  const cli::CommandInfo& convert = Command(table, "convert");
  std::vector<std::string> formats;
  for (const cli::OptionInfo& option : convert.options)
    if (!option.names.empty() && option.names.back() == "--format") formats = option.choices;
  ASSERT_EQ(formats.size(), 12u);

  // The --help-all text is the reference that must contain every name the table lists.
  const std::string helpAll = cli::ParseCommandLine({"--help-all"}).helpText;
  int withChoices = 0;
  for (const cli::CommandInfo& command : table.commands) {
    for (const cli::OptionInfo& option : command.options) {
      ASSERT_FALSE(option.names.empty());
      for (const std::string& name : option.names)
        EXPECT_NE(helpAll.find(name), std::string::npos) << name << " is in the table but not in the help";
      if (option.choices.empty()) continue;
      ++withChoices;
      // The long name decides which command line the lambda below builds.
      const std::string name = option.names.back();
      // The command line with the option's value and a format it applies to.
      auto line = [&](const std::string& format, const std::string& value) -> std::vector<std::string> {
        // --format is tried on its own, since the value under test is itself the format.
        if (name == "--format") return {"convert", "clip.mp4", name, value};
        // Where the captions go needs a caption.
        if (name == "--caption-position") return {"convert", "clip.mp4", "--format", format, "--caption", "a", name, value};
        return {"convert", "clip.mp4", "--format", format, name, value};
      };
      // Each value listed is taken (with the format the option belongs to), and a value
      // outside the list is refused: the table cannot offer what the parser refuses.
      for (const std::string& choice : option.choices) {
        // A value counts as accepted if at least one format parses it, because an option such as
        // gif-quality belongs to one format and the others may refuse it with UsageError.
        bool accepted = false;
        for (const std::string& format : formats) {
          try {
            cli::ParseCommandLine(line(format, choice));
            accepted = true;
          } catch (const cli::UsageError&) {
          }
        }
        EXPECT_TRUE(accepted) << name << " " << choice;
      }
      // An unlisted value must be refused under every format, not just one.
      for (const std::string& format : formats) {
        EXPECT_THROW(cli::ParseCommandLine(line(format, "no-such-value")),
                     cli::UsageError)
            << name;
      }
    }
  }
  // The message names the fourteen options expected to carry value lists, so a mismatch shows
  // which one was added or lost.
  EXPECT_EQ(withChoices, 14) << "filter, effect, format, gif-quality, apng-colors, cycle, bmp, tga, tif, tif-compression, ico-size, ico-colors, report, "
                                "caption-position";
}

TEST(OptionTable, VersionIsTheProgramsOwn) {
  const cli::CommandLine line = cli::ParseCommandLine({"--version"});
  EXPECT_EQ(line.kind, cli::CommandLine::Kind::Help);
  // --version is reported as Help, and its text is the program name, a space, the table's version
  // and a newline.
  EXPECT_EQ(line.helpText, "mottlecast-cli " + cli::DescribeCommandLine().version + "\n");
}

TEST(RoffEscape, ControlCharactersAndHyphens) {
  // Each pair is input and expected roff. Hyphens become \-, and a backslash becomes \e. A dot or
  // apostrophe at the start of a line, including one after an embedded newline, gets a \& guard,
  // while mid-line ones stay as they are.
  const std::pair<const char*, const char*> cases[] = {
      {"plain words", "plain words"},
      {"--start", "\\-\\-start"},
      {"a\\b", "a\\eb"},
      {".starts with a dot", "\\&.starts with a dot"},
      {"'quoted", "\\&'quoted"},
      {"first\n.second", "first\n\\&.second"},
      {"mid.dle's", "mid.dle's"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(packaging::RoffEscape(text), expected) << text;
}

// groff renders the page without a warning, and the text a reader sees names every option.
TEST(ManPages, RenderCleanlyAndNameEveryOption) {
  const std::string dir = testsupport::MakeTempDir("manpages");
  const cli::OptionTable table = cli::DescribeCommandLine();
  const std::pair<std::string, std::string> pages[] = {{"mottlecast-cli.1", packaging::CliManPage(table)},
                                                        {"Mottlecast.1", packaging::ProgramManPage(table)}};
  for (const auto& [name, source] : pages) {
    const std::string path = WriteTemp(dir, name, source);
    // -ww enables all warnings and -z discards the formatted output, so stderr holds only
    // warnings; an empty stderr means a clean render.
    const testsupport::RunResult check = testsupport::Run({"groff", "-man", "-ww", "-z", path});
    EXPECT_EQ(check.exitCode, 0) << name;
    EXPECT_EQ(check.err, "") << name;
    const testsupport::RunResult text =
        testsupport::Run({"groff", "-man", "-Tascii", "-P-c", "-P-b", "-P-o", "-P-u", "-rLL=200n", path});
    ASSERT_EQ(text.exitCode, 0) << name << text.err;
    EXPECT_NE(text.out.find(table.version), std::string::npos) << name;
    for (const cli::CommandInfo& command : table.commands) {
      EXPECT_NE(text.out.find(command.name), std::string::npos) << name << ": " << command.name;
      // Only the CLI page must name every option; the program page is checked for command names
      // and the facts below.
      if (name != "mottlecast-cli.1") continue;
      for (const cli::OptionInfo& option : command.options)
        for (const std::string& option_name : option.names)
          EXPECT_NE(text.out.find(option_name), std::string::npos) << name << ": " << option_name;
    }
    if (name == "mottlecast-cli.1") {
      for (const char* status : {"EXIT STATUS", "Ctrl-C", "--version"})
        EXPECT_NE(text.out.find(status), std::string::npos) << status;
    } else {
      for (const char* fact : {"Setup.ini", "XDG_CONFIG_HOME", "/usr/share/mottlecast/help/", "mottlecast-cli(1)"})
        EXPECT_NE(text.out.find(fact), std::string::npos) << fact;
    }
  }
}

// What the completion offers for the words typed so far (the last one being completed).
std::set<std::string> Complete(const std::string& script, const std::vector<std::string>& words) {
  // Inside bash -c, $0 is "bash", $1 is the script and the words follow. For {"mottlecast-cli",
  // "c"}, $# is 2 after shift, so COMP_CWORD=1 and "c" is completed. Each reply is printed on its
  // own line.
  std::vector<std::string> argv = {"bash", "-c",
                                   "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(( $# - 1 )); "
                                   "_mottlecast_cli; printf '%s\\n' \"${COMPREPLY[@]}\"",
                                   "bash", script};
  argv.insert(argv.end(), words.begin(), words.end());
  const testsupport::RunResult result = testsupport::Run(argv);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return Lines(result.out);
}

TEST(BashCompletion, OffersCommandsOptionsValuesAndPaths) {
  const std::string dir = testsupport::MakeTempDir("completion");
  const cli::OptionTable table = cli::DescribeCommandLine();
  const std::string script = WriteTemp(dir, "mottlecast-cli.bash", packaging::BashCompletion(table));
  // "stills" and "sample.mp4" both start with "s". So "-o dir/s" offering only stills shows that
  // output completes folders only, while "dir/sa" reaches the file.
  std::filesystem::create_directory(dir + "/stills");
  // The file only needs to exist; its content does not matter.
  std::ofstream(dir + "/sample.mp4") << "x";

  using Set = std::set<std::string>;
  const struct {
    std::vector<std::string> words;
    Set expected;
  } cases[] = {
      {{"mottlecast-cli", "c"}, {"convert"}},
      {{"mottlecast-cli", "--v"}, {"--version"}},
      {{"mottlecast-cli", "convert", "v.mp4", "--form"}, {"--format"}},
      {{"mottlecast-cli", "convert", "v.mp4", "--format", "p"}, {"pcx", "png"}},
      {{"mottlecast-cli", "convert", "v.mp4", "--effect", "Bl"}, {"Black/White", "Blur", "Blue"}},
      {{"mottlecast-cli", "convert", "v.mp4", "--cycle", ""}, {"always", "5", "2", "1"}},
      {{"mottlecast-cli", "convert", "v.mp4", "--no-dither", "--cy"}, {"--cycle"}},  // a flag takes no value
      {{"mottlecast-cli", "convert", "v.mp4", "--ips", ""}, {}},                      // numbers are typed
      {{"mottlecast-cli", "convert", "v.mp4", "-o", dir + "/s"}, {dir + "/stills"}},  // folders only
      {{"mottlecast-cli", "convert", "v.mp4", "--output", dir + "/s"}, {dir + "/stills"}},
      {{"mottlecast-cli", "probe", dir + "/sa"}, {dir + "/sample.mp4"}},
      {{"mottlecast-cli", "probe", "--h"}, {"--help", "--help-all"}},
      {{"mottlecast-cli", "convert", dir + "/sa"}, {dir + "/sample.mp4"}},
  };
  for (const auto& c : cases) {
    std::string typed;
    // The joined words label a failing case in the message.
    for (const std::string& w : c.words) typed += w + " ";
    EXPECT_EQ(Complete(script, c.words), c.expected) << typed;
  }

  // After "--" every option of convert is offered.
  Set all;
  // The expected set comes from the table: every long name of each non-positional option.
  // rfind(..., 0) == 0 is a prefix test for "--".
  for (const cli::OptionInfo& option : Command(table, "convert").options)
    if (!option.positional)
      for (const std::string& name : option.names)
        if (name.rfind("--", 0) == 0) all.insert(name);
  EXPECT_EQ(Complete(script, {"mottlecast-cli", "convert", "v.mp4", "--"}), all);
  // Requiring more than 25 names keeps the equality above from passing on a near-empty table.
  EXPECT_GT(all.size(), 25u);
}

}  // namespace
