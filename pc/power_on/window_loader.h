// Loading the window front end: a module found from the program's executable
// (pc-window.so beside it in the build tree, in ../lib/vga-programs/ from it
// once installed), opened only when a window is wanted.
#pragma once

#include <memory>
#include <string>

#include "pc/window/window_module.h"

namespace pc {

class FrontEnd;
struct Settings;

// The window front end from the module in the executable's own folder, else
// in the install's folder for it, relative to the executable (as $ORIGIN is),
// never searched for anywhere else; nullptr and `why` (naming the places
// looked in when it is in neither) when the module or SDL cannot be loaded,
// or the window cannot open.
std::unique_ptr<FrontEnd> load_window_front_end(const Settings& settings, const std::string& program_name,
                                                std::string& why);

}  // namespace pc
