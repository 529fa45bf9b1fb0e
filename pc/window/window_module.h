// What the window module (pc-window.so) and the program that loads it
// (pc/power_on/window_loader.h) agree on: the module's file name and its one entry point.
#pragma once

#include <string>

namespace pc {

class FrontEnd;
struct Settings;

// The entry point: make_window_front_end's result, released.
using WindowModuleMake = FrontEnd* (*)(const Settings&, const std::string&, std::string&);
inline constexpr const char* WINDOW_MODULE_FILE = "pc-window.so";
inline constexpr const char* WINDOW_MODULE_ENTRY = "pc_window_module_make";

}  // namespace pc
