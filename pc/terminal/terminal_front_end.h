// The terminal front end: the emulated screen drawn into the terminal the
// program runs in, its keys read from it.
#pragma once

#include <memory>
#include <string>

#include "pc/host/front_end/front_end.h"
#include "pc/host/run/settings.h"

namespace pc {

// nullptr and `why` when no terminal is attached.
std::unique_ptr<FrontEnd> make_terminal_front_end(const Settings& settings, std::string& why);

}  // namespace pc
