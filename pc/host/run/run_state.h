// The run record: the host side of one run, beside the machine (machine.h).
//
// It holds what the emulated PC's program cannot observe: the settings, the
// front end, the program's name, the host time of power-on and the way out's
// progress. The run's other records keep their own state in their layers:
// the key script's cursor (pc/host/keys/key_feeder.h), the trace file and
// the recording (pc/host/records/).
// Like the machine it is one plain global behind an inline accessor, reached
// from the services on every call; reset_machine_for_test()
// (pc/host/services/services.h) resets it together with the machine. The
// turn gate (services.h) is kept apart, as an atomic, because a signal
// handler lowers it.
//
// The services' layers alone reach it: a front end is compiled with
// PC_FRONT_END, and this header refuses it.
#pragma once

#if defined(PC_FRONT_END)
#error "a front end reaches the run only through what it is handed (pc/host/front_end/front_end.h)"
#endif

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/front_end/front_end.h"
#include "pc/host/run/settings.h"

namespace pc {

enum class ShutDownStage { running, leaving, written, staying };

struct RunState {
  Settings settings;
  std::unique_ptr<FrontEnd> front_end = make_none_front_end();
  bool front_end_wants_turns = false;
  std::string program_name = "pc";
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  ShutDownStage stage = ShutDownStage::running;
  int exit_code = 0;                    // once the way out began
  bool output_lost = false;             // a dump, trace or recording was not written in full
  std::vector<std::string> lost_lines;  // said once the front end has left
  // How far the pauses ran past their ends, still to make up (clock_pause_ms).
  std::uint64_t pause_overrun_us = 0;
};

extern RunState TheRun;
inline RunState& run() {
  return TheRun;
}

// The active front end and settings (for the services).
FrontEnd& front_end();
const Settings& settings();
const std::string& program_name();

// Power-on's own steps (power_on.cpp makes them in order; the front end's
// is the services', services.h).
void set_program_name(const std::string& name);
void install_settings(const Settings& settings);
void start_machine_clock();
// Refuses to start: one line on standard error, the status, no dump.
[[noreturn]] void refuse_start(int status, const std::string& line);

// One line on standard error, after the program's name.
void say(const std::string& line);

// A dump, trace or recording lost data: `line` (naming the setting and the
// file, e.g. "PC_DUMP: could not write DIR/screen.png: Is a directory") goes
// to standard error after the program's name (at once, or once the front end
// has left when the run is ending), and the run's exit status becomes
// EXIT_LOST_OUTPUT. A host ending while the run ends (the front end leaving,
// a window on its last screen) finishes it with the status it was already
// ending with.
void report_lost_output(const std::string& line);

}  // namespace pc
