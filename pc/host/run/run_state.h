// The run record: the host side of one run, beside the machine (machine.h).
//
// It holds what the emulated PC's program cannot observe: the settings, the
// front end, the program's name, the host time of power-on, the way out's
// progress, the key script's cursor (the program sees only the keys typed
// into its buffer), the trace file and the recording (the host's records of
// what happened).
// Like the machine it is one plain global behind an inline accessor, reached
// from the services on every call; reset_machine_for_test() (below)
// resets it together with the machine. The turn gate (services.h) is kept
// apart, as an atomic, because a signal handler lowers it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/front_end/front_end.h"
#include "pc/host/keys/key_feeder.h"
#include "pc/host/records/recording.h"
#include "pc/host/records/trace.h"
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
  KeyFeeder keys;
  TraceFile trace;
  Recording recording;
  // How far the pauses ran past their ends, still to make up (clock_pause_ms).
  std::uint64_t pause_overrun_us = 0;
};

extern RunState TheRun;
inline RunState& run() {
  return TheRun;
}

// Power-on's own steps (power_on.cpp makes them in order).
void set_program_name(const std::string& name);
void install_settings(const Settings& settings);
void install_front_end(std::unique_ptr<FrontEnd> front_end);
void start_machine_clock();
// Refuses to start: one line on standard error, the status, no dump.
[[noreturn]] void refuse_start(int status, const std::string& line);

// Back to power-on state for the next test: closes the host descriptors of
// the files the program left open, closes the trace, then resets the machine
// (Machine{}) and the run record in one step.
void reset_machine_for_test();

}  // namespace pc
