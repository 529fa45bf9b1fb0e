// What the services (BIOS, DOS, VGA ports, the console) reach of the run:
// the turn gate (turn_gate.h), the front end and settings (run_state.h), the host's clock
// (host_clock.h), and the ways a run ends (power_off for the program's own
// end; machine_stop, host_ending and the host's signals for the others).
// What main needs is power_on.h. The front ends reach none of it (they are
// compiled with PC_FRONT_END, which this header refuses): they end a run
// through end_run() (pc/host/front_end/front_end.h).
//
// On every way out (dos_exit, a stop for want of keys, a host ending: the
// window closed, the display lost, SIGTERM, SIGINT, SIGQUIT, a hang-up) the
// machine traces "exit C", finishes the recording, lets the front end leave,
// writes the trace and the dump, says on standard error what could not be
// written, hands what the program wrote to standard output to the host, and,
// when the program itself ended, lets the front end stay on the last screen;
// then it ends the process with the code, or with EXIT_LOST_OUTPUT when a
// dump, trace or recording it was asked for could not be written in full.
#pragma once

#if defined(PC_FRONT_END)
#error "a front end ends the run through end_run() (pc/host/front_end/front_end.h)"
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "pc/host/front_end/turn_gate.h"
#include "pc/host/front_end/turn_timer.h"
#include "pc/host/run/exit_status.h"
#include "pc/host/run/host_clock.h"
#include "pc/host/run/run_state.h"
#include "pc/machine/the_machine.h"

namespace pc {

// The front end's turn, out of line: the gate set again, then turn().
void take_turn();

// Gives the front end its turn when one is due.
inline void service_turn() {
#if defined(__EMSCRIPTEN__)
  // No turn timer here: the gate counts the passes to the front end's next
  // turn (turn_after_passes).
  if (--TheTurnGate.passes_left == 0) [[unlikely]]
    turn_at_next_pass();
#endif
  if (machine().clock_us < TheTurnGate.due_us.load(std::memory_order_relaxed)) [[likely]]
    return;
  take_turn();
}

// A turn at the first pass once the machine clock reads `machine_us`.
inline void want_turn_at(std::uint64_t machine_us) {
  if (machine_us < TheTurnGate.due_us.load(std::memory_order_relaxed)) {
    TheTurnGate.due_us.store(machine_us, std::memory_order_relaxed);
  }
}

// Power-on's step that makes `front_end` the run's (run_state.h has the others).
void install_front_end(std::unique_ptr<FrontEnd> front_end);

// Ends the process: trace, front end, dump, standard output, exit code.
[[noreturn]] void power_off(std::uint8_t exit_code);

// Stops the run for a host reason: the line on standard error, then power_off-like
// end with `status`.
[[noreturn]] void machine_stop(int status, const std::string& line);

// The host ends the run at once (the window closed, a hang-up, SIGTERM,
// SIGINT, SIGQUIT, the display lost), from wherever the program is, even mid-pause or in a wait:
// `line` (when not empty) on standard error, then the way out of every run
// with `status` (trace "exit STATUS", the front end leaves, the dump). Runs on
// the program's thread: front ends reach it from their turn or wait
// (end_run, front_end.h); signals through a flag (see watch_host_signals).
[[noreturn]] void host_ending(int status, const std::string& line);

// Every output of the run (the trace, the recording, the dump, standard
// output and error) may be a pipe or FIFO whose reader goes away: SIGPIPE is
// ignored from power-on's first step on (start-up refusals included), so such
// a write fails with EPIPE and is reported or lost by that output's own rule
// (report_lost_output; standard output loses its text and keeps the status),
// never ending the run by itself.
void ignore_broken_pipes();

// SIGTERM, SIGHUP, SIGINT and SIGQUIT end the run at once (status 128 + the
// signal's number: 143, 129, 130, 131; the terminal front end takes SIGINT
// for itself as Ctrl-Break) as host endings: their handlers set a flag and make
// host_signal_fd() readable; every front end's wait watches that descriptor,
// and end_if_host_signalled(), called from every console call and after
// every wait, ends the run. A signal ignored at start (nohup) stays ignored.
void watch_host_signals();
void end_if_host_signalled();

// Back to power-on state for the next test: closes the host descriptors of
// the files the program left open, closes the trace, then resets the machine
// (Machine{}), the run record, the key script's cursor and the recording in
// one step.
void reset_machine_for_test();

}  // namespace pc
