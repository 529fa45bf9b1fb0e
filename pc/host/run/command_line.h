// The executables' command line, read by the host before power-on.
//
// The programs read no arguments; the host side of each executable takes a
// few as a convenience: --help and --version, an option for each machine
// setting (--display=none stands in for PC_DISPLAY=none), and for the viewer
// a picture path, typed at its prompt as a user would type it. The help
// text, the manual page and the shell completion are all made here, from the
// same tables (the settings' own, settings.h, and the programs' below).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host/run/settings.h"

namespace pc {

struct CommandLine {
  enum class Action {
    run,           // power on with `settings` and `picture_path`
    show_help,     // help_text() on standard output, exit 0
    show_version,  // version_text() on standard output, exit 0
    refuse_usage,  // `problem` and the usage line on standard error, exit 64
  };
  Action action = Action::run;
  SettingValues settings;                   // from the options, by setting name
  std::optional<std::string> picture_path;  // as given (the host's, UTF-8)
  std::string problem;                      // one line, without the program's name
};

// `arguments` are argv[1] onwards.
CommandLine read_command_line(std::string_view program, const std::vector<std::string>& arguments);

// Whether the program's command line takes a picture path.
bool takes_picture_path(std::string_view program);
// The one line that refuses the viewer's picture `path` (the host's, as
// given) where its prompt cannot take it, or empty: `typed` is the CP437
// name the program would be given (pc/dos/files.h: dos_file_name), none
// where a character is not in CP437; the prompt takes no control character
// and at most PROMPT_LINE_MAX characters.
std::string picture_path_refusal(std::string_view path, const std::optional<std::string>& typed);
// What the console's line input keeps of a line.
inline constexpr std::size_t PROMPT_LINE_MAX = 126;

// "usage: viewer [OPTION]... [PICTURE]"
std::string usage_line(std::string_view program);
// Usage, what the program does, its options, keys, settings with their
// values, and exit statuses.
std::string help_text(std::string_view program);
// "viewer 1.0.0"
std::string version_text(std::string_view program);
// The same as a manual page, section 1, in roff (man -l renders it).
std::string manual_page(std::string_view program);
// A bash completion script for the program's options and their values.
std::string bash_completion(std::string_view program);

// The option that stands in for a setting: "PC_TERMINAL_GRAPHICS" ->
// "--terminal-graphics".
std::string option_of_setting(std::string_view setting);

}  // namespace pc
