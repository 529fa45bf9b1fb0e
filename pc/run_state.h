// The run record: the host side of one run, beside the machine (machine.h).
//
// It holds what the emulated PC's program cannot observe: the settings, the
// front end, the program's name, the host time of power-on, the way out's
// progress, the key script's cursor (the program sees only the keys typed
// into its buffer) and the trace file (the host's record of what happened).
// Like the machine it is one plain global behind an inline accessor, reached
// from the services on every call; reset_machine_for_test() (machine.h)
// resets it together with the machine. The turn gate (power_on.h) is kept
// apart, as an atomic, because a signal handler lowers it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pc/front_end.h"
#include "pc/key_feeder.h"
#include "pc/settings.h"
#include "pc/trace.h"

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
};

extern RunState TheRun;
inline RunState& run() {
  return TheRun;
}

}  // namespace pc
