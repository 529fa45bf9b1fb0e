// The run record (run_state.h) and its steps: settings, front end, the
// program's name, the host time of power-on, the lines of lost output.
#include "pc/host/run/run_state.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/machine/the_machine.h"

namespace pc {

// Reached from every console call (service_turn), so a plain global.
RunState TheRun;

void say(const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", run().program_name.c_str(), line.c_str());
}

void set_program_name(const std::string& name) {
  run().program_name = name;
}
void install_settings(const Settings& settings) {
  run().settings = settings;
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

FrontEnd& front_end() {
  return *run().front_end;
}
const Settings& settings() {
  return run().settings;
}
const std::string& program_name() {
  return run().program_name;
}

void report_lost_output(const std::string& line) {
  RunState& state = run();
  state.output_lost = true;
  // While the front end leaves it may still hold the terminal: the line waits for it.
  if (state.stage == ShutDownStage::leaving) {
    state.lost_lines.push_back(line);
  } else {
    say(line);
  }
}

}  // namespace pc
