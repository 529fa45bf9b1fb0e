// The front ends this build can start, by their PC_DISPLAY names: power-on
// picks one from this table, so no layer below it names the front ends
// above it. The native build has the window (a module, loaded only when a
// window is wanted), the terminal and the headless one; the web build the
// page's alone.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pc/host/front_end/front_end.h"
#include "pc/host/run/settings.h"

namespace pc {

struct FrontEndEntry {
  std::string_view name;
  // nullptr and `why` when it cannot start here (no display to open, no
  // terminal attached).
  std::unique_ptr<FrontEnd> (*make)(const Settings& settings, const std::string& program_name,
                                    std::string& why);
};

std::span<const FrontEndEntry> front_ends();

// The front end of that name, made; nullptr and `why` when it cannot start
// here or this build has none of that name.
std::unique_ptr<FrontEnd> make_front_end(std::string_view name, const Settings& settings,
                                         const std::string& program_name, std::string& why);

}  // namespace pc
