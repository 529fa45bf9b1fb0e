// The command line, and the help, manual and completion made from the same
// tables: the programs' texts here, the settings' in settings.cpp.
#include "pc/host/run/command_line.h"

#include <cstdio>

#ifndef PC_VERSION
#define PC_VERSION "unknown"
#endif
#ifndef PC_WINDOW_MODULE_FROM_EXECUTABLE
#define PC_WINDOW_MODULE_FROM_EXECUTABLE "../lib/vga-programs"
#endif

namespace pc {
namespace {

struct KeyHelp {
  std::string_view keys;
  std::string_view what;
};

struct ProgramText {
  std::string_view name;
  std::string_view summary;      // the manual's NAME line
  std::string_view description;  // one paragraph
  std::string_view operand;      // "PICTURE", or empty: none taken
  std::string_view operand_help;
  std::vector<KeyHelp> keys;
};

constexpr KeyHelp CTRL_BREAK_KEY{
    "Ctrl+C, Ctrl+Break",
    "Ctrl-Break: the program stops (exit status 255), as on the PC: a pause runs to its end, and the program "
    "stops with ^C at its next write, key read or file read"};

const ProgramText VIEWER_TEXT{
    "viewer",
    "show a PCX picture on an emulated VGA PC",
    "Shows a short text introduction whose colours fade through the VGA colour registers, then a logo "
    "screen, "
    "asks for the path of a PCX picture and shows it in 320x200 with 256 colours until a key is pressed. The "
    "emulated PC shows its screen in a window, in the terminal, or nowhere (PC_DISPLAY).",
    "PICTURE",
    "the picture's path, typed at the prompt after the introduction as a user types it, so that a file that "
    "is not there ends the run as it does when typed (exit status 2). The prompt takes at most 126 "
    "characters, each ASCII or one of the PC's own (code page 437: accented letters and the like).",
    {{"typing, Backspace, Enter", "the picture's path at the prompt"},
     {"Esc, Ctrl+A", "erase the whole line; Ctrl+S erases one character like Backspace"},
     {"Ctrl+D, Ctrl+F", "bring back one, or all, of the characters erased or typed before"},
     {"any key", "ends the picture"},
     CTRL_BREAK_KEY}};

const ProgramText AUTOMATON_TEXT{
    "automaton",
    "a three-state cellular automaton on an emulated VGA PC",
    "Prints the generations of a three-state cellular automaton down an 80x50 text screen, red on black, "
    "until a key is pressed, then shows its closing screen. The emulated PC shows its screen in a window, in "
    "the terminal, or nowhere (PC_DISPLAY).",
    "",
    "",
    {{"any key", "ends the generations"}, CTRL_BREAK_KEY}};

const ProgramText& program_text(std::string_view program) {
  return program == AUTOMATON_TEXT.name ? AUTOMATON_TEXT : VIEWER_TEXT;
}

struct ExitStatusHelp {
  std::string_view status;
  std::string_view meaning;
};

constexpr ExitStatusHelp EXIT_STATUSES[]{
    {"0", "the program's normal end"},
    {"2, 3, 5, 203", "a run-time error: no such file, no such directory, access denied, not enough memory"},
    {"64", "a bad option or setting"},
    {"69", "nowhere to show the screen, or the display chosen cannot be opened or went away"},
    {"74", "a dump, trace or recording could not be written in full"},
    {"124", "the program waits for a key that nothing can type"},
    {"129, 130, 131, 143", "a hang-up, SIGINT, SIGQUIT, SIGTERM"},
    {"255", "Ctrl-Break, or the window closed"},
};

constexpr std::string_view HELP_OPTION = "--help";
constexpr std::string_view VERSION_OPTION = "--version";

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The setting an option stands for ("--display" -> PC_DISPLAY), or empty.
std::string setting_of_option(std::string_view option) {
  for (const SettingDescription& setting : setting_descriptions()) {
    if (option_of_setting(setting.name) == option) return setting.name;
  }
  return {};
}

// Text wrapped to `width` columns, each line after `indent` spaces.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
  std::string lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      lines += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    at = end + 1;
  }
  if (!line.empty()) lines += std::string(indent, ' ') + line + "\n";
  return lines;
}

// A term and its text: the term on its own line when it does not fit beside.
std::string term_and_text(std::string_view term, std::string_view text) {
  constexpr std::size_t column = 26;
  constexpr std::size_t width = 100;
  std::string entry = "  " + std::string(term);
  std::string body = wrapped(text, column, width);
  if (entry.size() + 1 < column) {
    entry += std::string(column - entry.size(), ' ') + body.substr(column);
  } else {
    entry += "\n" + body;
  }
  return entry;
}

std::string setting_values_text(const SettingDescription& setting) {
  if (setting.choices.empty()) {
    return setting.values + (setting.default_value.empty() ? "" : ", default " + setting.default_value);
  }
  std::string text;
  for (const std::string_view choice : setting.choices) {
    if (!text.empty()) text += ", ";
    text += choice;
    if (choice == setting.default_value) text += " (default)";
  }
  return text;
}

// roff text: a backslash doubled, a line's leading dot or quote escaped, a
// minus as the hyphen-minus of options.
std::string roff(std::string_view text) {
  std::string out;
  for (const char character : text) {
    if (character == '\\') {
      out += "\\e";
    } else if (character == '-') {
      out += "\\-";
    } else {
      out += character;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string roff_entry(std::string_view term, std::string_view text) {
  return ".TP\n.B " + roff(term) + "\n" + roff(text) + "\n";
}

}  // namespace

std::string option_of_setting(std::string_view setting) {
  std::string option = "--";
  for (const char character : setting.substr(setting.starts_with("PC_") ? 3 : 0)) {
    option += character == '_' ? '-' : static_cast<char>(character - 'A' + 'a');
  }
  return option;
}

bool takes_picture_path(std::string_view program) {
  return !program_text(program).operand.empty() && program == program_text(program).name;
}

std::string picture_path_refusal(std::string_view path, const std::optional<std::string>& typed) {
  // The path as given, its control characters shown as \xNN: the line stays one line.
  std::string shown = "\"";
  for (const char character : path) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += character;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
      shown += hex;
    }
  }
  const std::string refused = "the picture path " + shown + "\" cannot be typed at the prompt: ";
  if (!typed) return refused + "it holds a character that code page 437, the PC's, does not have";
  for (std::size_t at = 0; at < typed->size(); ++at) {
    const auto byte = static_cast<unsigned char>((*typed)[at]);
    if (byte < 0x20 || byte == 0x7F) {
      return refused + "character " + std::to_string(at + 1) +
             " is a control character, which no key types there";
    }
  }
  if (typed->size() > PROMPT_LINE_MAX) {
    return refused + std::to_string(typed->size()) + " characters, and the prompt takes at most " +
           std::to_string(PROMPT_LINE_MAX);
  }
  return {};
}

CommandLine read_command_line(std::string_view program, const std::vector<std::string>& arguments) {
  CommandLine line;
  const auto refuse_usage = [&line](std::string problem) {
    line.action = CommandLine::Action::refuse_usage;
    line.problem = std::move(problem);
    return line;
  };
  bool options_ended = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      if (argument == HELP_OPTION || argument == "-h") {
        line.action = CommandLine::Action::show_help;
        return line;
      }
      if (argument == VERSION_OPTION) {
        line.action = CommandLine::Action::show_version;
        return line;
      }
      const std::size_t equals = argument.find('=');
      const std::string option = argument.substr(0, equals);
      const std::string setting = argument.starts_with("--") ? setting_of_option(option) : std::string();
      if (setting.empty()) return refuse_usage("unknown option " + quoted(option));
      if (equals != std::string::npos) {
        line.settings.emplace_back(setting, argument.substr(equals + 1));
      } else if (at + 1 < arguments.size()) {
        line.settings.emplace_back(setting, arguments[++at]);
      } else {
        return refuse_usage(std::string("option ")
                                .append(option)
                                .append(" needs a value (")
                                .append(option)
                                .append("=VALUE)"));
      }
      continue;
    }
    if (!takes_picture_path(program))
      return refuse_usage("takes no arguments, only options: " + quoted(argument));
    if (line.picture_path) return refuse_usage("one picture path at most: " + quoted(argument));
    line.picture_path = argument;
  }
  return line;
}

std::string usage_line(std::string_view program) {
  const ProgramText& text = program_text(program);
  std::string usage = "usage: " + std::string(program) + " [OPTION]...";
  if (takes_picture_path(program)) usage += " [" + std::string(text.operand) + "]";
  return usage;
}

std::string help_text(std::string_view program) {
  const ProgramText& text = program_text(program);
  std::string help = usage_line(program) + "\n" + wrapped(text.description, 0, 100);
  if (takes_picture_path(program)) {
    help += "\n" + term_and_text(text.operand, text.operand_help);
  }
  help += "\nOptions:\n";
  help += term_and_text("-h, --help", "this help, then exit");
  help += term_and_text("--version", "the version, then exit");
  for (const SettingDescription& setting : setting_descriptions()) {
    help += term_and_text(option_of_setting(setting.name) + "=VALUE", setting.name + " for this run (below)");
  }
  help += "\nKeys:\n";
  for (const KeyHelp& key : text.keys) help += term_and_text(key.keys, key.what);
  help +=
      "\nSettings (environment variables of the emulated PC; a bad value stops the run, exit status 64):\n";
  for (const SettingDescription& setting : setting_descriptions()) {
    help += term_and_text(setting.name, setting_values_text(setting) + ": " + setting.meaning);
  }
  help += "\nExit status:\n";
  for (const ExitStatusHelp& status : EXIT_STATUSES) help += term_and_text(status.status, status.meaning);
  help += "\nThe manual: man " + std::string(program) + ".\n";
  return help;
}

std::string version_text(std::string_view program) {
  return std::string(program) + " " + PC_VERSION + "\n";
}

std::string manual_page(std::string_view program) {
  const ProgramText& text = program_text(program);
  std::string page;
  std::string upper;
  for (const char character : program) upper += static_cast<char>(character - 'a' + 'A');
  page += ".TH " + upper + " 1 \"\" \"" + std::string(program) + " " + PC_VERSION + "\" \"User Commands\"\n";
  // Left-aligned, no hyphenation: option names and values stay whole words.
  page += ".nh\n.ad l\n";
  page += ".SH NAME\n" + roff(program) + " \\- " + roff(text.summary) + "\n";
  page += ".SH SYNOPSIS\n.B " + roff(program) + "\n[\\fIOPTION\\fR]...";
  if (takes_picture_path(program)) page += " [\\fI" + roff(text.operand) + "\\fR]";
  page += "\n.SH DESCRIPTION\n" + roff(text.description) + "\n";
  if (takes_picture_path(program)) page += roff_entry(text.operand, text.operand_help);
  page += ".SH OPTIONS\n";
  page += roff_entry("\\-h, \\-\\-help", "The help: usage, options, keys, settings and exit statuses.");
  page += roff_entry("\\-\\-version", "The version.");
  for (const SettingDescription& setting : setting_descriptions()) {
    page += ".TP\n.BI " + roff(option_of_setting(setting.name)) + "= VALUE\nStands in for " + setting.name +
            " (below) for this run.\n";
  }
  page += ".SH KEYS\n";
  for (const KeyHelp& key : text.keys) page += roff_entry(key.keys, key.what);
  page +=
      ".SH ENVIRONMENT\nThe emulated PC's settings. A bad value stops the run before the program starts, "
      "with one line naming the setting and the values it accepts, and exit status 64.\n";
  for (const SettingDescription& setting : setting_descriptions()) {
    page += roff_entry(setting.name, setting_values_text(setting) + ": " + setting.meaning + ".");
  }
  page += ".SH EXIT STATUS\n";
  for (const ExitStatusHelp& status : EXIT_STATUSES) page += roff_entry(status.status, status.meaning);
  page +=
      ".SH FILES\n.TP\n.I pc\\-window.so\nThe window front end, loaded only when a window is wanted: looked "
      "for beside the executable, then in \\fI" +
      roff(PC_WINDOW_MODULE_FROM_EXECUTABLE) + "/\\fR from the executable's folder.\n";
  page += ".SH EXAMPLES\n.nf\n";
  if (takes_picture_path(program)) {
    page += roff(program) + " samples/plasma.pcx\n";
    page += "PC_DISPLAY=none PC_CLOCK=virtual PC_KEYS=x PC_DUMP=/tmp/dump " + roff(program) +
            " samples/plasma.pcx\n";
  } else {
    page += roff(program) + " \\-\\-display=terminal\n";
    page +=
        "PC_DISPLAY=none PC_CLOCK=virtual PC_KEYS='{polls 300}x' PC_DUMP=/tmp/dump " + roff(program) + "\n";
  }
  page += ".fi\n";
  return page;
}

std::string bash_completion(std::string_view program) {
  const std::string function = "_pc_complete_" + std::string(program);
  std::string options = std::string(HELP_OPTION) + " -h " + std::string(VERSION_OPTION);
  std::string values;
  for (const SettingDescription& setting : setting_descriptions()) {
    const std::string option = option_of_setting(setting.name);
    options += " " + option;
    std::string reply;
    if (!setting.choices.empty()) {
      std::string words;
      for (const std::string_view choice : setting.choices) {
        if (!words.empty()) words += ' ';
        words += choice;
      }
      reply = "COMPREPLY=($(compgen -W \"" + words + "\" -- \"$value\"))";
    } else if (setting.values == "a directory") {
      reply = "COMPREPLY=($(compgen -d -- \"$value\"))";
    } else if (setting.values.find("file") != std::string::npos) {
      reply = "COMPREPLY=($(compgen -f -- \"$value\"))";
    } else {
      reply = "COMPREPLY=()";
    }
    values.append("    ").append(option).append(") ").append(reply).append(" ;;\n");
  }
  std::string script =
      "# bash completion for " + std::string(program) + " (made by the build from its help)\n";
  script += function + "() {\n";
  // Bash splits "--display=none" at the "=" (COMP_WORDBREAKS): the value
  // is then the word after a "=" word, or after the option itself.
  script += "  local current=\"${COMP_WORDS[COMP_CWORD]}\" before=\"\" option=\"\" value=\"\"\n";
  script += "  (( COMP_CWORD > 0 )) && before=\"${COMP_WORDS[COMP_CWORD-1]}\"\n";
  script += "  if [[ \"$current\" == = ]]; then\n";
  script += "    option=\"$before\"\n";
  script += "  elif [[ \"$before\" == = ]] && (( COMP_CWORD > 1 )); then\n";
  script += "    option=\"${COMP_WORDS[COMP_CWORD-2]}\" value=\"$current\"\n";
  script += "  elif [[ \"$current\" == --*=* ]]; then\n";
  script += "    option=\"${current%%=*}\" value=\"${current#*=}\"\n";
  script += "  elif [[ \"$before\" == --* ]]; then\n";
  script += "    option=\"$before\" value=\"$current\"\n";
  script += "  fi\n";
  script += "  case \"$option\" in\n" + values + "    *) option=\"\" ;;\n  esac\n";
  script += "  [[ -n \"$option\" ]] && return 0\n";
  script += "  if [[ \"$current\" == -* ]]; then\n";
  script += "    COMPREPLY=($(compgen -W \"" + options + "\" -- \"$current\"))\n";
  if (takes_picture_path(program)) {
    script += "  else\n    COMPREPLY=($(compgen -f -- \"$current\"))\n";
  } else {
    script += "  else\n    COMPREPLY=()\n";
  }
  script += "  fi\n}\n";
  script += "complete -o filenames -F " + function + " " + std::string(program) + "\n";
  return script;
}

}  // namespace pc
