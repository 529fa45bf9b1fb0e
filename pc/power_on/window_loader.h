// Starting the window front end, opened only when a window is wanted. Its
// code and SDL live in a module (pc-window.so) that only a program linked
// against the C library's dynamic loader can load, so a build has one of two
// forms of it, each in a library of its own, and the program links one:
// - window_loader.cpp (pc_window_loader): loads the module into this process;
//   the programs of a dynamically linked build, and the window builds below;
// - window_handoff.cpp (pc_window_handoff): a program linked statically (it
//   starts and ends at a fraction of the cost) hands the run to its window
//   build, PROGRAM-window, a dynamically linked build of the same program:
//   the process becomes that program, with the same command line and
//   environment, and it loads the module. Nothing of the run is seen before
//   that: what power-on did until then (the trace and the recording
//   opened, their files emptied) that program does again.
// Both look beside the executable, then in the install's folder for them
// (pc/power_on/window_files.h).
#pragma once

#include <memory>
#include <string>

#include "pc/window/window_module.h"

namespace pc {

class FrontEnd;
struct Settings;

// The window build's file name: PROGRAM-window, beside the module.
inline constexpr const char* WINDOW_BUILD_SUFFIX = "-window";

// The window front end; nullptr and `why` (naming the places looked in when
// a file is in neither) when the module, SDL or the window build cannot be
// loaded, or the window cannot open. The hand-off returns only when it fails.
std::unique_ptr<FrontEnd> load_window_front_end(const Settings& settings, const std::string& program_name,
                                                std::string& why);

}  // namespace pc
