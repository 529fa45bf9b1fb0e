#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace test_support {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string ProgramRun::read_dump_file(const std::string& name) const {
  return read_whole(dump + "/" + name);
}
std::vector<std::string> ProgramRun::screen_rows() const {
  return split_lines(read_dump_file("screen.txt"));
}
std::string ProgramRun::state_json() const {
  return read_dump_file("state.json");
}
std::vector<std::string> ProgramRun::trace_lines() const {
  return split_lines(read_whole(trace_file));
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string built_program(const std::string& name) {
  return std::string(PC_BUILD_DIR) + "/" + name;
}

StartedProgram start_program(const std::string& name, const ProgramOptions& options) {
  StartedProgram started;
  ProgramRun& run = started.run;
  const std::string work = options.outlives_test ? lasting_directory(name) : fresh_directory(name);
  run.dump = work + "/dump";
  run.trace_file = work + "/trace.txt";
  started.standard_output_path =
      options.standard_output_file.empty() ? work + "/stdout.txt" : options.standard_output_file;
  started.standard_error_path = work + "/stderr.txt";

  std::map<std::string, std::string> settings = {
      {"PC_DISPLAY", "none"}, {"PC_CLOCK", "virtual"}, {"PC_DUMP", run.dump}};
  if (options.trace) settings["PC_TRACE"] = run.trace_file;
  for (const auto& [key, value] : options.environment) settings[key] = value;

  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("PC_", 0) == 0 || text.rfind("DISPLAY=", 0) == 0 ||
        text.rfind("WAYLAND_DISPLAY=", 0) == 0) {
      continue;
    }
    environment.push_back(text);
  }
  for (const auto& [key, value] : settings) environment.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A pipe whose reader goes before the program writes, for standard output and error.
  int output_pipe[2] = {-1, -1};
  if ((options.standard_output_closed || options.standard_error_closed) &&
      ::pipe2(output_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string input = options.standard_input_file.empty() ? "/dev/null" : options.standard_input_file;
  if (options.standard_input_closed) {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  }
  if (options.standard_output_closed) {
    posix_spawn_file_actions_adddup2(&actions, output_pipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, started.standard_output_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (options.standard_error_closed) {
    posix_spawn_file_actions_adddup2(&actions, output_pipe[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, started.standard_error_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::string program = built_program(name);
  std::vector<std::string> arguments = options.arguments;
  std::vector<char*> argv = {program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The program starts with the host's ending signals at their defaults, as
  // from a shell's foreground, whatever the test runner was started with.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (output_pipe[0] >= 0) {
    ::close(output_pipe[0]);  // the reader goes before the program writes
    ::close(output_pipe[1]);
  }
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  started.pid = pid;
  return started;
}

ProgramRun finish_program(StartedProgram& started) {
  int status = 0;
  while (::waitpid(started.pid, &status, 0) < 0) {
  }
  ProgramRun run = started.run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Only a file of the run's own is read back (not /dev/full).
  if (fs::is_regular_file(started.standard_output_path))
    run.standard_output = read_whole(started.standard_output_path);
  run.standard_error = read_whole(started.standard_error_path);
  return run;
}

ProgramRun run_program(const std::string& name, const ProgramOptions& options) {
  StartedProgram started = start_program(name, options);
  return finish_program(started);
}

std::string json_value(const std::string& json, const std::string& key) {
  const std::string quoted = "\"" + key + "\"";
  auto at = json.find(quoted);
  if (at == std::string::npos) return "<missing " + key + ">";
  at = json.find(':', at + quoted.size());
  if (at == std::string::npos) return "<bad json>";
  ++at;
  while (at < json.size() && json[at] == ' ') ++at;
  if (at < json.size() && json[at] == '"') {
    std::string value;
    for (++at; at < json.size() && json[at] != '"'; ++at) {
      if (json[at] != '\\' || at + 1 >= json.size()) {
        value += json[at];
        continue;
      }
      const char escaped = json[++at];
      switch (escaped) {
        case 'n':
          value += '\n';
          break;
        case 'r':
          value += '\r';
          break;
        case 't':
          value += '\t';
          break;
        case 'u':
          // Only the escapes of single bytes (\u00XX) are decoded; others stay as written.
          if (at + 4 < json.size() && json.compare(at + 1, 2, "00") == 0) {
            value += static_cast<char>(std::stoi(json.substr(at + 3, 2), nullptr, 16));
            at += 4;
          } else {
            value += "\\u";
          }
          break;
        default:
          value += escaped;
      }
    }
    return value;
  }
  if (at < json.size() && json[at] == '[') return json.substr(at, json.find(']', at) + 1 - at);
  const auto end = json.find_first_of(",\n}", at);
  std::string value = json.substr(at, end - at);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

std::string text_row(const std::string& text_bin, int row, int columns) {
  std::string line;
  for (int column = 0; column < columns; ++column) {
    const std::size_t at = static_cast<std::size_t>(2 * ((row - 1) * columns + column));
    line += at < text_bin.size() ? text_bin[at] : '?';
  }
  return line;
}

unsigned text_attribute(const std::string& text_bin, int column, int row, int columns) {
  const std::size_t at = static_cast<std::size_t>(2 * ((row - 1) * columns + (column - 1)) + 1);
  return at < text_bin.size() ? static_cast<unsigned char>(text_bin[at]) : 0x100;
}

CommandRun run_command(const std::string& command) {
  const TemporaryFolder folder("command");
  const std::string errors_file = folder.file("stderr.txt");
  const int status = std::system((command + " 2>" + errors_file).c_str());
  CommandRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = read_whole(errors_file);
  return run;
}

RecordingCheck check_recording(const std::string& gif, const std::string& dump, const std::string& trace) {
  std::string command = "/usr/bin/python3 " PC_SOURCE_DIR
                        "/tests/pc/host/records/recording/check_recording.py '" +
                        gif + "' '" + dump + "'" + (trace.empty() ? "" : " '" + trace + "'") + " 2>&1";
  RecordingCheck check;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return check;
  char buffer[4096];
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    check.output.append(buffer, got);
  const int status = ::pclose(pipe);
  check.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return check;
}

}  // namespace test_support
