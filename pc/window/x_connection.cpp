/*
 * Gets the socket from SDL's native window record, whose version must be filled in before the
 * query.
 */
#include "pc/window/x_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace pc::window {

int x_connection(SDL_Window* window) {
  SDL_SysWMinfo system{};
  SDL_VERSION(&system.version);
  if (SDL_GetWindowWMInfo(window, &system) != SDL_TRUE || system.subsystem != SDL_SYSWM_X11) return -1;
  return XConnectionNumber(system.info.x11.display);
}

}  // namespace pc::window
