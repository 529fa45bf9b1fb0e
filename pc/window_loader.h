// Loading the window front end: a module beside the program's executable
// (pc-window.so in the build tree), opened only when a window is wanted.
#pragma once

#include <memory>
#include <string>

#include "pc/window/window_module.h"

namespace pc {

class FrontEnd;
struct Settings;

// The window front end from the module in the executable's own folder (not
// searched for anywhere else); nullptr and `why` when the module or SDL
// cannot be loaded, or the window cannot open.
std::unique_ptr<FrontEnd> load_window_front_end(const Settings& settings, const std::string& program_name,
                                                std::string& why);

}  // namespace pc
