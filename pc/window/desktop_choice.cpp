#include "pc/window/desktop_choice.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "pc/host/front_end/desktop.h"
#include "pc/host/records/trace.h"

namespace pc::window {
namespace {

// The graphical desktops a window can open on, and how the environment names them.
struct DesktopKind {
  const char* driver;
  bool (*named)();
  const char* unnamed;
  const char* unreachable;
  const char* variable;  // the one that names it
};
constexpr DesktopKind DESKTOP_KINDS[] = {
    {"x11", names_x11_display, "DISPLAY is not set", "no X server answers at the display DISPLAY names",
     "DISPLAY"},
    {"wayland", names_wayland_display, "no Wayland display", "no Wayland compositor answers",
     "WAYLAND_DISPLAY"},
};

// Where the display was looked for, in the user's terms; SDL's own words
// only where they say more than that its driver did not start.
std::string unreachable_reason(const DesktopKind& kind) {
  if (!kind.named()) return kind.unnamed;  // tried for SDL_VIDEODRIVER alone
  std::string reason = kind.unreachable;
  const char* named = std::getenv(kind.variable);
  if (named != nullptr && *named != '\0') reason += " (" + std::string(kind.variable) + "=" + named + ")";
  const std::string detail = SDL_GetError();
  if (!detail.empty() && detail != std::string(kind.driver) + " not available") reason += ": " + detail;
  return reason;
}

}  // namespace

bool start_desktop_video(std::string& why) {
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  const bool is_forced = forced != nullptr && *forced != '\0';
  std::string reasons;
  const auto add = [&reasons](const std::string& reason) {
    reasons += (reasons.empty() ? "" : ", ") + reason;
  };
  for (const DesktopKind& kind : DESKTOP_KINDS) {
    if (is_forced ? std::string(forced) != kind.driver : !kind.named()) {
      // Not named, it is said so; passed over for SDL_VIDEODRIVER, nothing is said.
      if (!is_forced) add(kind.unnamed);
      continue;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, kind.driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    add(unreachable_reason(kind));
  }
  if (reasons.empty()) add("SDL_VIDEODRIVER is " + trace_quote(forced) + ", neither x11 nor wayland");
  why = "no graphical display can be opened: " + reasons;
  return false;
}

bool video_on_x11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string(driver) == "x11";
}

}  // namespace pc::window

// SDL, once its video starts, opens the session's D-Bus (screen saver, input
// methods); libdbus keeps an allocation past its own shutdown when no
// session bus answers (as under Xvfb), which LeakSanitizer would report as
// the program's leak at exit.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(readability-identifier-naming)
  return "leak:libdbus-1.so\n";
}
#endif
