#include "pc/window/desktop_choice.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "pc/host/desktop.h"

namespace pc::window {
namespace {

// The graphical desktops a window can open on, and how the environment names them.
struct DesktopKind {
  const char* driver;
  bool (*named)();
  const char* unnamed;
  const char* unreachable;
};
constexpr DesktopKind DESKTOP_KINDS[] = {
    {"x11", names_x11_display, "DISPLAY is not set", "the X display in DISPLAY cannot be reached"},
    {"wayland", names_wayland_display, "no Wayland display", "the Wayland display cannot be reached"},
};

}  // namespace

bool start_desktop_video(std::string& why) {
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  std::string reasons;
  for (const DesktopKind& kind : DESKTOP_KINDS) {
    bool named = forced != nullptr && *forced != '\0' ? std::string(forced) == kind.driver : kind.named();
    if (!named) {
      reasons += std::string(reasons.empty() ? "" : ", ") + kind.unnamed;
      continue;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, kind.driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    reasons += std::string(reasons.empty() ? "" : ", ") + kind.unreachable + " (" + SDL_GetError() + ")";
  }
  why = "no graphical display can be opened: " + reasons;
  return false;
}

bool video_on_x11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string(driver) == "x11";
}

}  // namespace pc::window
