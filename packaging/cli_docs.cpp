#include "cli_docs.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace packaging {
namespace {

// "Turns a stretch ... picture." as the NAME line wants it: "turns a stretch ... picture".
std::string Summary(const std::string& description) {
  std::string text = description;
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string Join(const std::vector<std::string>& words, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : separator) + words[i];
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The option's names in bold, its value in italics: "\fB\-o\fR, \fB\-\-output\fR \fIDIR\fR".
std::string OptionHeading(const cli::OptionInfo& option) {
  if (option.positional) return "\\fI" + RoffEscape(option.names.front()) + "\\fR";
  std::vector<std::string> names;
  for (const std::string& name : option.names) names.push_back("\\fB" + RoffEscape(name) + "\\fR");
  std::string heading = Join(names, ", ");
  if (!option.value.empty()) heading += " \\fI" + RoffEscape(option.value) + "\\fR";
  return heading;
}

void WriteOptions(std::ostringstream& out, const std::vector<cli::OptionInfo>& options) {
  for (const cli::OptionInfo& option : options) {
    out << ".TP\n" << OptionHeading(option) << "\n" << RoffEscape(option.description) << ".\n";
    // The values, unless the description already names every one of them.
    bool named = true;
    for (const std::string& choice : option.choices) named = named && option.description.find(choice) != std::string::npos;
    if (!named) out << "Values: " << RoffEscape(Join(option.choices, ", ")) << ".\n";
  }
}

// The exit statuses scripts rely on, in the order of their codes.
struct ExitStatus {
  int code;
  const char* meaning;
};
const ExitStatus kExitStatuses[] = {
    {cli::kExitDone, "Done: every picture was written."},
    {cli::kExitUsage, "Bad usage: an unknown command or option, or a value out of range."},
    {cli::kExitInput, "The video cannot be opened or holds no picture."},
    {cli::kExitOutput, "The output folder or a file in it cannot be written."},
    {cli::kExitStopped, "Stopped: Ctrl-C or a termination request, or an overwrite that was refused."},
};

// The synopsis line of a command after its name: its arguments, then [OPTIONS] when it has
// options besides help.
std::string SynopsisArguments(const cli::CommandInfo& command) {
  std::string text;
  bool options = false;
  for (const cli::OptionInfo& option : command.options) {
    if (option.positional) text += ".I " + RoffEscape(option.names.front()) + "\n";
    else if (option.names.back().rfind("--help", 0) != 0) options = true;  // --help, --help-all
  }
  if (options) text += ".RI [ OPTIONS ]\n";
  return text;
}

std::string Words(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    for (char c : word) {
      if (c == '\'') text += "'\\''";
      else text += c;
    }
  }
  return text;
}

}  // namespace

std::string RoffEscape(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    lineStart = c == '\n';
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  return out;
}

std::string CliManPage(const cli::OptionTable& table) {
  std::ostringstream out;
  const std::string program = RoffEscape(table.program);
  out << ".\\\" Made by the build from mottlecast-cli's option table; do not edit.\n";
  out << ".TH " << Upper(program) << " 1 \"\" \"" << program << " " << RoffEscape(table.version)
      << "\" \"User Commands\"\n";
  out << ".SH NAME\n" << program << " \\- " << RoffEscape(Summary(table.description)) << "\n";
  out << ".SH SYNOPSIS\n";
  out << ".B " << program << "\n.RI [ OPTIONS ]\n";
  for (const cli::CommandInfo& command : table.commands) {
    out << ".br\n.B " << program << " " << RoffEscape(command.name) << "\n" << SynopsisArguments(command);
  }
  out << ".SH DESCRIPTION\n" << RoffEscape(table.description) << "\n";
  out << ".PP\nThe same engine as the windowed program\n.BR Mottlecast (1),\n"
         "for scripts and batch work. The paths of the written files go to standard output; a progress bar goes to "
         "standard error when it is a terminal. Files are written under a temporary name and renamed into place when "
         "complete, so a stopped or failed run never leaves a broken file where a good one stood.\n";
  out << ".SH OPTIONS\n";
  WriteOptions(out, table.options);
  out << ".SH COMMANDS\n";
  for (const cli::CommandInfo& command : table.commands) {
    out << ".SS \"" << program << " " << RoffEscape(command.name) << "\"\n" << RoffEscape(command.description) << ".\n";
    WriteOptions(out, command.options);
  }
  out << ".SH EXIT STATUS\n";
  for (const ExitStatus& status : kExitStatuses) out << ".TP\n.B " << status.code << "\n" << RoffEscape(status.meaning) << "\n";
  out << ".SH EXAMPLES\n";
  const char* const examples[][2] = {
      {"Print the clip's facts:", "mottlecast-cli probe holiday.mp4"},
      {"Ten pictures per second from 2 s to 7.5 s, 480 pixels wide, as an animated GIF in gifs/:",
       "mottlecast-cli convert holiday.mp4 --start 2 --end 00:00:07.5 --ips 10 --width 480 -o gifs"},
      {"Numbered JPEG pictures, replacing earlier ones:",
       "mottlecast-cli convert holiday.mp4 --format jpg --jpeg-quality 90 --overwrite -o stills"},
      {"Every clip of a folder on all cores with GNU parallel:",
       "parallel mottlecast-cli convert {} --ips 10 --width 480 --no-overwrite -q -o gifs ::: clips/*.mp4"},
  };
  for (const auto& [what, command] : examples) {
    out << ".PP\n" << RoffEscape(what) << "\n.PP\n.RS\n.nf\n" << RoffEscape(command) << "\n.fi\n.RE\n";
  }
  out << ".SH SEE ALSO\n.BR Mottlecast (1),\n.BR parallel (1),\n.BR xargs (1)\n";
  return out.str();
}

std::string ProgramManPage(const cli::OptionTable& table) {
  std::ostringstream out;
  out << ".\\\" Made by the build beside mottlecast-cli's manual; do not edit.\n";
  out << ".TH MOTTLECAST 1 \"\" \"Mottlecast " << RoffEscape(table.version) << "\" \"User Commands\"\n";
  out << ".SH NAME\nMottlecast \\- " << RoffEscape(Summary(table.description)) << "\n";
  out << ".SH SYNOPSIS\n.B Mottlecast\n.RI [ VIDEO ]\n";
  out << ".SH DESCRIPTION\n"
      << RoffEscape("Mottlecast opens a window in which you load a video, watch it, mark a start and an end, choose "
                    "the output size, the pictures per second of video, a layout and a picture effect, and convert "
                    "the stretch into an animated GIF, numbered still pictures (GIF, JPEG, BMP, Targa, TIFF, PCX, "
                    "PNG or icon) or one TV Wall picture of tiled frames.")
      << "\n.PP\n"
      << RoffEscape("Given a VIDEO file (as the desktop's \"Open with Mottlecast\" gives it), the program loads it at "
                    "start as if it had been chosen with \"Load Video\".")
      << "\n";
  out << ".SH FILES\n.TP\n.I Setup.ini\n"
      << RoffEscape("The program's settings: the last destination folder, the destination choice and the output "
                    "format. It is kept in the program's own folder when that folder is writable and is not an "
                    "installed copy (a copy unpacked anywhere, or the build folder). An installed copy (one with a "
                    "share/mottlecast folder beside its bin folder, as under /usr), or a copy whose folder cannot "
                    "be written, keeps it in $XDG_CONFIG_HOME/mottlecast/ (~/.config/mottlecast/ when "
                    "XDG_CONFIG_HOME is not set).")
      << "\n.TP\n.I /usr/share/mottlecast/help/\n"
      << RoffEscape("The help guide of an installed copy, opened by the Help button. A copy that carries the guide "
                    "in its own folder uses that one.")
      << "\n";
  out << ".SH COMMAND LINE\n"
      << RoffEscape("The same conversions run without windows through mottlecast-cli, whose commands are:") << "\n";
  for (const cli::CommandInfo& command : table.commands) {
    out << ".TP\n.B " << RoffEscape(command.name) << "\n" << RoffEscape(command.description) << ".\n";
  }
  out << ".SH SEE ALSO\n.BR mottlecast\\-cli (1)\n";
  return out.str();
}

std::string BashCompletion(const cli::OptionTable& table) {
  std::ostringstream out;
  const std::string function = "_mottlecast_cli";
  std::vector<std::string> commandNames;
  for (const cli::CommandInfo& command : table.commands) commandNames.push_back(command.name);
  std::vector<std::string> topWords = commandNames;
  for (const cli::OptionInfo& option : table.options)
    for (const std::string& name : option.names) topWords.push_back(name);

  out << "# bash completion for " << table.program << "; made by the build from its option table.\n";
  out << function << "()\n{\n";
  out << "    local cur prev command i\n";
  out << "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n";
  out << "    prev=\"\"\n";
  out << "    (( COMP_CWORD > 0 )) && prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n";
  out << "    command=\"\"\n";
  out << "    for (( i = 1; i < COMP_CWORD; i++ )); do\n";
  out << "        case \"${COMP_WORDS[i]}\" in\n";
  out << "            " << Join(commandNames, "|") << ") command=\"${COMP_WORDS[i]}\"; break ;;\n";
  out << "        esac\n";
  out << "    done\n";
  out << "    COMPREPLY=()\n";
  out << "    case \"$command\" in\n";
  out << "        \"\")\n";
  out << "            COMPREPLY=( $(compgen -W '" << Words(topWords) << "' -- \"$cur\") )\n";
  out << "            ;;\n";
  for (const cli::CommandInfo& command : table.commands) {
    std::vector<std::string> optionWords;
    bool takesFile = false;
    out << "        " << command.name << ")\n";
    out << "            case \"$prev\" in\n";
    for (const cli::OptionInfo& option : command.options) {
      if (option.positional) {
        takesFile = true;
        continue;
      }
      for (const std::string& name : option.names) optionWords.push_back(name);
      if (option.flag) continue;
      const std::string names = Join(option.names, "|");
      if (!option.choices.empty()) {
        out << "                " << names << ") COMPREPLY=( $(compgen -W '" << Words(option.choices)
            << "' -- \"$cur\") ); return 0 ;;\n";
      } else if (option.value == "DIR") {
        out << "                " << names
            << ") compopt -o filenames 2>/dev/null; COMPREPLY=( $(compgen -d -- \"$cur\") ); return 0 ;;\n";
      } else {
        out << "                " << names << ") return 0 ;;\n";  // a number, time or colour: typed by hand
      }
    }
    out << "            esac\n";
    out << "            if [[ \"$cur\" == -* ]]; then\n";
    out << "                COMPREPLY=( $(compgen -W '" << Words(optionWords) << "' -- \"$cur\") )\n";
    if (takesFile) {
      out << "            else\n";
      out << "                compopt -o filenames 2>/dev/null\n";
      out << "                COMPREPLY=( $(compgen -f -- \"$cur\") )\n";
    }
    out << "            fi\n";
    out << "            ;;\n";
  }
  out << "    esac\n";
  out << "    return 0\n";
  out << "}\n";
  out << "complete -F " << function << " " << table.program << "\n";
  return out.str();
}

}  // namespace packaging
