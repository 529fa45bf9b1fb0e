// The run's own state: settings, front end, the host time of power-on, and
// the way out that every end of the process takes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/dump.h"
#include "pc/front_end.h"
#include "pc/machine.h"
#include "pc/power_on.h"
#include "pc/settings.h"
#include "pc/trace.h"

namespace pc {
namespace {

struct RunState {
  Settings settings;
  std::unique_ptr<FrontEnd> front_end = make_none_front_end();
  bool front_end_wants_turns = false;
  std::string program_name = "pc";
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  bool leaving = false;
};

// Reached from every console call (service_turn), so a plain global.
RunState TheRun;
RunState& run() {
  return TheRun;
}

// The host side of the program's standard output: DOS line ends become the
// host's, and what is not ASCII stays as written.
void hand_over_standard_output(const std::string& text) {
  std::string host;
  host.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    host += text[i];
  }
  if (!host.empty()) {
    std::fwrite(host.data(), 1, host.size(), stdout);
  }
  std::fflush(stdout);
}

[[noreturn]] void shut_down(int exit_code, const std::string& host_line) {
  RunState& state = run();
  Machine& m = machine();
  if (!state.leaving) {
    state.leaving = true;
    trace_event("exit " + std::to_string(exit_code));
    state.front_end->leave(m);
    trace_close();
    if (!state.settings.dump_directory.empty()) {
      std::string error;
      if (!write_dump(m, exit_code, state.settings.dump_directory, error)) {
        std::fprintf(stderr, "%s: PC_DUMP: %s\n", state.program_name.c_str(), error.c_str());
      }
    }
    hand_over_standard_output(m.standard_output);
  }
  if (!host_line.empty()) std::fprintf(stderr, "%s: %s\n", state.program_name.c_str(), host_line.c_str());
  std::fflush(stderr);
  std::_Exit(exit_code);
}

}  // namespace

void set_program_name(const std::string& name) {
  run().program_name = name;
}
void install_settings(const Settings& settings) {
  run().settings = settings;
}
void install_front_end(std::unique_ptr<FrontEnd> front_end) {
  run().front_end_wants_turns = front_end->wants_turns();
  run().front_end = std::move(front_end);
  want_turn_at(0);
}
void start_machine_clock() {
  run().started = std::chrono::steady_clock::now();
  machine().clock_us = 0;
}

void refuse_start(int status, const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", run().program_name.c_str(), line.c_str());
  std::fflush(stderr);
  std::_Exit(status);
}

TurnGate TheTurnGate;

void take_turn() {
  RunState& state = run();
  TheTurnGate.due_us = state.front_end_wants_turns ? 0 : TurnGate::NEVER;
  state.front_end->turn(machine());
}

FrontEnd& front_end() {
  return *run().front_end;
}
const Settings& settings() {
  return run().settings;
}
const std::string& program_name() {
  return run().program_name;
}

std::uint64_t host_microseconds_since_power_on() {
  const auto elapsed = std::chrono::steady_clock::now() - run().started;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

std::chrono::steady_clock::time_point host_time_of(std::uint64_t machine_us) {
  return run().started + std::chrono::microseconds(machine_us);
}

void power_off(std::uint8_t exit_code) {
  shut_down(exit_code, "");
}

void machine_stop(int status, const std::string& line) {
  shut_down(status, line);
}

}  // namespace pc
