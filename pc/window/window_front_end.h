// The window front end (SDL): the VGA picture in a window of the desktop.
// The programs reach it through the module (window_module.h).
#pragma once

#include <memory>
#include <string>

#include "pc/host/front_end/front_end.h"
#include "pc/host/run/settings.h"

namespace pc {

// nullptr and `why` when no window can open here.
std::unique_ptr<FrontEnd> make_window_front_end(const Settings& settings, const std::string& program_name,
                                                std::string& why);

}  // namespace pc
