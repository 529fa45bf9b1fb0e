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

#include <cstdint>
#include <memory>
#include <string>

namespace pc {

struct Settings;
class FrontEnd;

void power_on(const std::string& program_name);

// Gives the front end its turn (cheap unless a frame or input check is due).
void service_turn();

// The active front end and settings (for the services).
FrontEnd& front_end();
const Settings& settings();
const std::string& program_name();

// Ends the process: trace, front end, dump, standard output, exit code.
[[noreturn]] void power_off(std::uint8_t exit_code);

// The exit status of a run stopped by the machine, not by the program.
inline constexpr int EXIT_BAD_SETTING = 64;
inline constexpr int EXIT_NO_DISPLAY = 69;
inline constexpr int EXIT_NO_MORE_KEYS = 124;

// Stops the run for a host reason: the line on standard error, then power_off-like
// end with `status`.
[[noreturn]] void machine_stop(int status, const std::string& line);

}  // namespace pc
