// Power-on: settings, trace, dump directory, the start-up screen and
// the choice of front end.
#include "pc/power_on/power_on.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pc/bios/video.h"
#include "pc/dos/files.h"
#include "pc/host/front_end/desktop.h"
#include "pc/host/front_end/front_end.h"
#include "pc/host/keys/key_feeder.h"
#include "pc/host/records/dump.h"
#include "pc/host/records/recording.h"
#include "pc/host/records/trace.h"
#include "pc/host/run/command_line.h"
#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"
#include "pc/power_on/front_ends.h"

namespace pc {
namespace {

std::unique_ptr<FrontEnd> choose_front_end(const Settings& settings, const std::string& name) {
#if defined(__EMSCRIPTEN__)
  // The web build shows the program on its page, whatever PC_DISPLAY says.
  std::string why;
  return make_front_end("browser", settings, name, why);
#else
  std::string why;
  switch (settings.display) {
    case DisplayChoice::none:
      return make_front_end("none", settings, name, why);
    case DisplayChoice::window:
      if (auto window = make_front_end("window", settings, name, why)) return window;
      refuse_start(EXIT_NO_DISPLAY, "PC_DISPLAY=window: " + why);
    case DisplayChoice::terminal:
      if (auto terminal = make_front_end("terminal", settings, name, why)) return terminal;
      refuse_start(EXIT_NO_DISPLAY, "PC_DISPLAY=terminal: " + why);
    case DisplayChoice::automatic:
      break;
  }
  // A window only on a desktop the environment names: elsewhere SDL is not even loaded.
  std::string no_window = "neither DISPLAY nor WAYLAND_DISPLAY names a graphical display";
  if (desktop_named()) {
    if (auto window = make_front_end("window", settings, name, why)) return window;
    no_window = why;
  }
  std::string no_terminal;
  if (auto terminal = make_front_end("terminal", settings, name, no_terminal)) return terminal;
  // Headless only where keys are scripted: a run no one can see or type into
  // would wait for ever, or until a key wait finds no key.
  if (!settings.keys.empty()) return make_front_end("none", settings, name, why);
  refuse_start(EXIT_NO_DISPLAY, "nowhere to show the screen: no window (" + no_window +
                                    ") and no terminal (" + no_terminal +
                                    "); PC_DISPLAY=none with a key script (PC_KEYS) runs without one");
#endif
}

// A standard descriptor the run was started without (`<&-`, `>&-`) is opened
// on /dev/null, so that no file of the machine's own (the trace, the run's
// signal pipe, the display's connection) takes its number: the program would
// read from it, or write its output into it.
void open_missing_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, the ones below being open.
    ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

// --help, --version and the refusals of a bad command line end the process
// here, before anything of the machine starts.
CommandLine take_command_line(const std::string& program_name, int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int at = 1; at < argc; ++at) arguments.emplace_back(argv[at]);
  CommandLine line = read_command_line(program_name, arguments);
  std::string text;
  switch (line.action) {
    case CommandLine::Action::run:
      return line;
    case CommandLine::Action::show_help:
      text = help_text(program_name);
      break;
    case CommandLine::Action::show_version:
      text = version_text(program_name);
      break;
    case CommandLine::Action::refuse_usage:
      refuse_start(EXIT_BAD_SETTING, line.problem + "\n" + usage_line(program_name) + " (" + program_name +
                                         " --help: the options, keys and settings)");
  }
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    // A reader that went away (`viewer --help | head`) wanted no more: nothing to say.
    if (errno == EPIPE) std::_Exit(EXIT_LOST_OUTPUT);
    const char* what = line.action == CommandLine::Action::show_help ? "the help" : "the version";
    refuse_start(EXIT_LOST_OUTPUT, std::string(what) + " could not be written: " + std::strerror(errno));
  }
  std::exit(EXIT_SUCCESS);
}

// The viewer's picture path as the program is given it at its prompt: the
// CP437 name of the host's file; refused before power-on (one line, exit
// 64) where no keys at the prompt could type it.
std::string picture_as_typed(const std::string& path) {
  const std::optional<std::string> typed = dos_file_name(path);
  const std::string refusal = picture_path_refusal(path, typed);
  if (!refusal.empty()) refuse_start(EXIT_BAD_SETTING, refusal);
  return *typed;
}

}  // namespace

void power_on(const std::string& program_name, int argc, char** argv) {
  ignore_broken_pipes();  // first: a refusal said into a closed pipe still ends with its status
  open_missing_standard_descriptors();
  set_program_name(program_name);
  const CommandLine command_line = take_command_line(program_name, argc, argv);
  const std::optional<std::string> typed_picture =
      command_line.picture_path ? std::optional(picture_as_typed(*command_line.picture_path)) : std::nullopt;
  std::string error;
  auto read = read_settings(host_environment, command_line.settings, error);
  if (!read) refuse_start(EXIT_BAD_SETTING, error);
  const Settings& settings = *read;
  if (!settings.dump_directory.empty() && !prepare_dump_directory(settings.dump_directory, error)) {
    refuse_start(EXIT_BAD_SETTING, "PC_DUMP: " + error);
  }
  if (!settings.trace_file.empty() && !trace_open(settings.trace_file, error)) {
    refuse_start(EXIT_BAD_SETTING, "PC_TRACE: " + error);
  }
  install_settings(settings);
  watch_host_signals();

  bios_power_on_video(settings.start_mode, settings.start_attribute);
  if (!settings.record_file.empty() && !recording_start(settings.record_file, error)) {
    refuse_start(EXIT_BAD_SETTING, "PC_RECORD: " + error + "; accepted: a .gif file in a writable directory");
  }
  install_front_end(choose_front_end(settings, program_name));
  start_machine_clock();
  recording_hold();
  KeyScript keys;
  if (typed_picture) keys = typed_at_first_key_read(*typed_picture);
  keys.insert(keys.end(), settings.keys.begin(), settings.keys.end());
  key_feeder_start(keys);
  key_feeder_release();
}

}  // namespace pc
