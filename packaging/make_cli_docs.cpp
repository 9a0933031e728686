// Writes mottlecast-cli.1, Mottlecast.1 and the bash completion into a folder, from the
// command line's option table. Run by the build.
#include <fstream>
#include <iostream>
#include <string>

#include "cli_docs.h"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "make_cli_docs: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_cli_docs OUTPUT_FOLDER\n";
    return 1;
  }
  const std::string folder = argv[1];
  const cli::OptionTable table = cli::DescribeCommandLine();
  const bool ok = WriteText(folder + "/mottlecast-cli.1", packaging::CliManPage(table)) &&
                  WriteText(folder + "/Mottlecast.1", packaging::ProgramManPage(table)) &&
                  WriteText(folder + "/mottlecast-cli.bash", packaging::BashCompletion(table));
  return ok ? 0 : 1;
}
