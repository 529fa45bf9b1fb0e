// The window front end as a module the programs load at run time
// (pc/power_on/window_loader.cpp), so that a run without a window loads no SDL. The
// module holds the window code and links SDL; the rest of the machine it
// uses (the machine record, settings, fonts, trace, raster, PNG files) is the
// program's own, exported by it.
#include "pc/window/window_module.h"

#include <memory>
#include <string>
#include <type_traits>

#include "pc/host/front_end/front_end.h"
#include "pc/window/window_front_end.h"

extern "C" pc::FrontEnd* pc_window_module_make(const pc::Settings& settings, const std::string& program_name,
                                               std::string& why) {
  return pc::make_window_front_end(settings, program_name, why).release();
}

static_assert(std::is_same_v<decltype(&pc_window_module_make), pc::WindowModuleMake>);
