// Starting and ending the emulated PC.
//
// power_on() reads the settings (a bad one: one line on standard error, exit
// status 64), opens the trace, picks and starts the front end, and sets the
// start-up mode and screen. The program then runs on the machine.
//
// On every way out (dos_exit, a stop for want of keys) the machine traces
// "exit C", lets the front end leave, writes the dump, hands what the program
// wrote to standard output to the host, and ends the process with the code.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "pc/machine.h"

namespace pc {

struct Settings;
class FrontEnd;

void power_on(const std::string& program_name);

// The turn gate. Every console call passes service_turn(); the front end's
// turn() is called only once the machine clock has reached `due_us`. After
// each turn the gate is set again: to 0 (every pass) for a front end that
// looks at every one (a window, a terminal: they keep their own pace), to
// NEVER for one with nothing to do between waits (the headless one). A pass
// then costs two loads and a compare, and no store. Whatever else wants a
// turn by some machine time lowers the gate (want_turn_at).
struct TurnGate {
  static constexpr std::uint64_t NEVER = UINT64_MAX;
  std::uint64_t due_us = 0;
};
extern TurnGate TheTurnGate;

// The front end's turn, out of line: the gate set again, then turn().
void take_turn();

// Gives the front end its turn when one is due.
inline void service_turn() {
  if (machine().clock_us < TheTurnGate.due_us) [[likely]]
    return;
  take_turn();
}

// A turn at the first pass once the machine clock reads `machine_us`.
inline void want_turn_at(std::uint64_t machine_us) {
  if (machine_us < TheTurnGate.due_us) TheTurnGate.due_us = machine_us;
}

// The active front end and settings (for the services).
FrontEnd& front_end();
const Settings& settings();
const std::string& program_name();

// The host's clock, as microseconds since power-on, and back.
std::uint64_t host_microseconds_since_power_on();
std::chrono::steady_clock::time_point host_time_of(std::uint64_t machine_us);

// Ends the process: trace, front end, dump, standard output, exit code.
[[noreturn]] void power_off(std::uint8_t exit_code);

// The exit status of a run stopped by the machine, not by the program.
inline constexpr int EXIT_BAD_SETTING = 64;
inline constexpr int EXIT_NO_DISPLAY = 69;
inline constexpr int EXIT_NO_MORE_KEYS = 124;

// Power-on's own steps (the run's state lives in pc_core, the choice of
// front end in the pc library).
void set_program_name(const std::string& name);
void install_settings(const Settings& settings);
void install_front_end(std::unique_ptr<FrontEnd> front_end);
void start_machine_clock();
// Refuses to start: one line on standard error, the status, no dump.
[[noreturn]] void refuse_start(int status, const std::string& line);

// Stops the run for a host reason: the line on standard error, then power_off-like
// end with `status`.
[[noreturn]] void machine_stop(int status, const std::string& line);

}  // namespace pc
