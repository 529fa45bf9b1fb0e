// Starting the emulated PC: what a program's main calls first.
//
// power_on() reads the settings (a bad one: one line on standard error, exit
// status 64), opens the trace, picks and starts the front end, and sets the
// start-up mode and screen. The program then runs on the machine, through the
// services; its end, and every other way out, is in pc/host/services.h.
#pragma once

#include <string>

namespace pc {

void power_on(const std::string& program_name);

}  // namespace pc
