#include "pc/power_on/front_ends.h"

#if defined(__EMSCRIPTEN__)
#include "pc/browser/browser_front_end.h"
#else
#include "pc/power_on/window_loader.h"
#include "pc/terminal/terminal_front_end.h"
#endif

namespace pc {
namespace {

#if defined(__EMSCRIPTEN__)
std::unique_ptr<FrontEnd> make_browser(const Settings&, const std::string& program_name, std::string&) {
  return make_browser_front_end(program_name);
}

constexpr FrontEndEntry FRONT_ENDS[] = {
    {"browser", make_browser},
};
#else
std::unique_ptr<FrontEnd> make_terminal(const Settings& settings, const std::string&, std::string& why) {
  return make_terminal_front_end(settings, why);
}

std::unique_ptr<FrontEnd> make_none(const Settings&, const std::string&, std::string&) {
  return make_none_front_end();
}

constexpr FrontEndEntry FRONT_ENDS[] = {
    {"window", load_window_front_end},
    {"terminal", make_terminal},
    {"none", make_none},
};
#endif

}  // namespace

std::span<const FrontEndEntry> front_ends() {
  return FRONT_ENDS;
}

std::unique_ptr<FrontEnd> make_front_end(std::string_view name, const Settings& settings,
                                         const std::string& program_name, std::string& why) {
  for (const FrontEndEntry& entry : FRONT_ENDS) {
    if (entry.name == name) return entry.make(settings, program_name, why);
  }
  why = "this build has no " + std::string(name) + " front end";
  return nullptr;
}

}  // namespace pc
