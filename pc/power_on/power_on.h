// Starting the emulated PC: what a program's main calls first.
//
// power_on() reads the command line (--help, --version, an option for a
// setting, the viewer's picture path; a bad one: one line and the usage on
// standard error, exit status 64), the settings (a bad one: one line on standard error, exit
// status 64), opens the trace, picks and starts the front end, and sets the
// start-up mode and screen. The program then runs on the machine, through the
// services; its end, and every other way out, is in pc/host/services/services.h.
#pragma once

#include <string>

namespace pc {

// `argc` and `argv` are main's: the host reads them first (pc/host/run/command_line.h).
void power_on(const std::string& program_name, int argc = 0, char** argv = nullptr);

}  // namespace pc
